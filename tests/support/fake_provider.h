// A key-protection provider for tests of the vault and the stores built on
// it. It keeps the real contract (values bound to their entropy and to the
// provider id, exactly 32 bytes back, the same error variants), and lets a
// test script failures and odd outputs and count the calls.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/protection_provider.h"

namespace ombrevale::test {

class FakeProvider final : public ProtectionProvider {
  public:
    struct Options {
        std::string id = "fake-protection-v1";
        std::string label = "FAKE_PROTECTION_IMPLEMENTED";
        bool available = true;
        bool password_only = false;
        std::filesystem::path vault_path;
    };

    FakeProvider() : FakeProvider(Options{}) {}
    explicit FakeProvider(Options options) : options_(std::move(options)) {}

    std::string_view status_label() const override { return options_.label; }
    std::filesystem::path vault_path() const override { return options_.vault_path; }
    bool is_available() const override { return options_.available; }
    // "FAKE" || data XOR a keystream of (id, entropy) || 16-byte MAC over
    // (id, entropy, data). Deterministic. Fails with Unavailable for empty
    // input or when unavailable.
    ProtectionResult<SecureBytes> protect(std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> entropy) const override;
    // AccountMismatch for a value that is not this fake's (other entropy,
    // other id, damage), Unavailable for empty input, when unavailable or for
    // a value that does not open to 32 bytes.
    ProtectionResult<SecureBytes> unprotect(std::span<const std::uint8_t> protected_data,
                                            std::span<const std::uint8_t> entropy) const override;
    std::string_view provider_id() const override { return options_.id; }
    bool allows_password_only() const override { return options_.password_only; }

    // The next call fails with `error` (once).
    void fail_next_protect(ProtectionError error) { protect_failure_ = error; }
    void fail_next_unprotect(ProtectionError error) { unprotect_failure_ = error; }
    // The next successful call answers `output` instead of its real result
    // (e.g. an empty protected value, or 31 bytes from unprotect), once.
    void next_protect_output(SecureBytes output) { protect_output_ = std::move(output); }
    void next_unprotect_output(SecureBytes output) { unprotect_output_ = std::move(output); }

    // Calls so far, failed ones included.
    int protect_calls() const { return protect_calls_; }
    int unprotect_calls() const { return unprotect_calls_; }

  private:
    Options options_;
    mutable std::optional<ProtectionError> protect_failure_;
    mutable std::optional<ProtectionError> unprotect_failure_;
    mutable std::optional<SecureBytes> protect_output_;
    mutable std::optional<SecureBytes> unprotect_output_;
    mutable int protect_calls_ = 0;
    mutable int unprotect_calls_ = 0;
};

}  // namespace ombrevale::test
