// Runs the Windows key-protection provider against the real system calls
// (under wine in CI). A plain program, not a GoogleTest one: the Windows cross
// build has only the provider and what it includes. Exit status 0 when every
// check holds.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows_dpapi_provider.h"

namespace {

using ombrevale::ProtectionError;
using ombrevale::ProtectionResult;
using ombrevale::SecureBytes;
using ombrevale::WindowsDpapiProvider;
using ombrevale::WindowsDpapiSystem;
namespace dpapi = ombrevale::dpapi;

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// The real system, with a count of the calls that reach it.
class CountingSystem final : public dpapi::DpapiSystem {
  public:
    dpapi::CallOutcome call(dpapi::Direction direction, std::span<const std::uint8_t> data,
                            std::span<const std::uint8_t> entropy) const override {
        ++calls;
        return real_.call(direction, data, entropy);
    }
    mutable int calls = 0;

  private:
    WindowsDpapiSystem real_;
};

std::vector<std::uint8_t> bytes(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

std::vector<std::uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

bool fails_with(const ProtectionResult<SecureBytes>& result, ProtectionError error) {
    return !result && result.error() == error;
}

// Wine's error codes are not those of Windows, so a refusal may be either
// of the two variants; the code mapping itself is tested on every platform.
bool refused(const ProtectionResult<SecureBytes>& result) {
    return fails_with(result, ProtectionError::AccountMismatch) ||
           fails_with(result, ProtectionError::Unavailable);
}

}  // namespace

int main() {
    auto system = std::make_shared<CountingSystem>();
    const WindowsDpapiProvider provider("C:\\users\\ana\\ombrevale-vault.json", system);
    const auto secret = bytes(32, 7);
    const auto entropy = text("0123456789abcdef0123456789abcdef");
    const auto other_entropy = text("fedcba9876543210fedcba9876543210");

    check(provider.status_label() == "WINDOWS_DPAPI_CURRENT_USER_IMPLEMENTED", "status label");
    check(provider.provider_id() == "windows-dpapi-current-user-v1", "provider id");
    check(provider.is_available() && !provider.allows_password_only(), "availability flags");
    check(provider.vault_path() == "C:\\users\\ana\\ombrevale-vault.json", "vault path copy");

    auto sealed = provider.protect(secret, entropy);
    check(sealed.has_value() && sealed->size() > secret.size(), "protect 32 bytes");
    if (sealed) {
        auto opened = provider.unprotect(*sealed, entropy);
        check(opened && SecureBytes(secret.begin(), secret.end()) == *opened,
              "unprotect with the same entropy gives the 32 bytes back");
        check(refused(provider.unprotect(*sealed, other_entropy)), "other entropy is refused");
    }

    for (std::size_t size : {31u, 33u}) {
        auto other_size = provider.protect(bytes(size, 1), entropy);
        check(other_size.has_value(), "protect a value of another length");
        if (other_size) {
            check(
                fails_with(provider.unprotect(*other_size, entropy), ProtectionError::Unavailable),
                "unprotect refuses a value that is not 32 bytes long");
        }
    }

    const int calls_before = system->calls;
    const std::vector<std::uint8_t> empty;
    constexpr auto k15 = ProtectionError::Unavailable;
    check(fails_with(provider.protect(empty, entropy), k15), "protect of empty data");
    check(fails_with(provider.protect(secret, empty), k15), "protect with empty entropy");
    check(fails_with(provider.unprotect(empty, entropy), k15), "unprotect of empty data");
    check(fails_with(provider.unprotect(secret, empty), k15), "unprotect with empty entropy");
    check(system->calls == calls_before, "empty input makes no system call");

    std::printf("%s\n", failures == 0 ? "all Windows provider checks passed"
                                      : "Windows provider checks FAILED");
    return failures == 0 ? 0 : 1;
}
