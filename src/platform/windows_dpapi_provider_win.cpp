/*
 * Turns data into a protected blob and back through the Windows data protection calls, for the
 * current user. WindowsDpapiSystem::call wraps the input and the entropy in blobs the system only
 * reads, makes one protect or unprotect call, and copies any output before LocalBlob wipes and
 * frees the system's buffer. WindowsDpapiProvider owns one DpapiSystem, the real one unless a test
 * passes its own, and hands protect and unprotect to dpapi::transform with the matching direction.
 */
#include "platform/windows_dpapi_provider.h"

// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

namespace ombrevale {
namespace {

// The const_cast is needed because DATA_BLOB holds a non-const pointer, even for input.
DATA_BLOB blob_of(std::span<const std::uint8_t> bytes) {
    // The system only reads input blobs; transform has checked the length.
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

// Wipes and frees the buffer the system allocated for an output blob.
class LocalBlob {
  public:
    LocalBlob() = default;
    ~LocalBlob() {
        if (blob.pbData != nullptr) {
            secure_wipe(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    DATA_BLOB blob{0, nullptr};
};

}  // namespace

dpapi::CallOutcome WindowsDpapiSystem::call(dpapi::Direction direction,
                                            std::span<const std::uint8_t> data,
                                            std::span<const std::uint8_t> entropy) const {
    DATA_BLOB input = blob_of(data);
    DATA_BLOB extra = blob_of(entropy);
    LocalBlob output;
    const BOOL ok =
        direction == dpapi::Direction::Protect
            ? CryptProtectData(&input, nullptr, &extra, nullptr, nullptr, 0, &output.blob)
            : CryptUnprotectData(&input, nullptr, &extra, nullptr, nullptr, 0, &output.blob);
    dpapi::CallOutcome outcome;
    if (!ok) {
        // Read straight after the failed call, before any other call can replace the thread's
        // last-error value.
        outcome.last_error = static_cast<std::uint32_t>(GetLastError());
        return outcome;
    }
    outcome.succeeded = true;
    // A successful call with no buffer gives has_output false and an empty output.
    outcome.has_output = output.blob.pbData != nullptr;
    if (outcome.has_output) {
        outcome.output.assign(output.blob.pbData, output.blob.pbData + output.blob.cbData);
    }
    return outcome;
}

WindowsDpapiProvider::WindowsDpapiProvider(std::filesystem::path vault_path,
                                           std::shared_ptr<const dpapi::DpapiSystem> system)
    : vault_path_(std::move(vault_path)),
      system_(system ? std::move(system) : std::make_shared<const WindowsDpapiSystem>()) {}

std::string_view WindowsDpapiProvider::status_label() const {
    return "WINDOWS_DPAPI_CURRENT_USER_IMPLEMENTED";
}

ProtectionResult<SecureBytes> WindowsDpapiProvider::protect(
    std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy) const {
    return dpapi::transform(*system_, dpapi::Direction::Protect, data, entropy);
}

ProtectionResult<SecureBytes> WindowsDpapiProvider::unprotect(
    std::span<const std::uint8_t> protected_data, std::span<const std::uint8_t> entropy) const {
    return dpapi::transform(*system_, dpapi::Direction::Unprotect, protected_data, entropy);
}

}  // namespace ombrevale
