// Key protection through Windows data protection for the current user
// (CryptProtectData / CryptUnprotectData). Built only for Windows.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/dpapi_transform.h"
#include "platform/protection_provider.h"

namespace ombrevale {

// The real system calls, for WindowsDpapiProvider.
class WindowsDpapiSystem final : public dpapi::DpapiSystem {
  public:
    // Calls CryptProtectData / CryptUnprotectData with flags 0 (the current
    // user's key, no user interface choice), no description and no prompt;
    // copies the output and wipes and frees the system's buffer.
    dpapi::CallOutcome call(dpapi::Direction direction, std::span<const std::uint8_t> data,
                            std::span<const std::uint8_t> entropy) const override;
};

class WindowsDpapiProvider final : public ProtectionProvider {
  public:
    // Keeps a copy of `vault_path`. `system` is for tests that observe the
    // calls; production passes none and gets WindowsDpapiSystem.
    explicit WindowsDpapiProvider(std::filesystem::path vault_path,
                                  std::shared_ptr<const dpapi::DpapiSystem> system = nullptr);

    // "WINDOWS_DPAPI_CURRENT_USER_IMPLEMENTED".
    std::string_view status_label() const override;
    std::filesystem::path vault_path() const override { return vault_path_; }
    // Always true.
    bool is_available() const override { return true; }
    // dpapi::transform in the protect direction (errors there).
    ProtectionResult<SecureBytes> protect(std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> entropy) const override;
    // dpapi::transform in the unprotect direction (errors there).
    ProtectionResult<SecureBytes> unprotect(std::span<const std::uint8_t> protected_data,
                                            std::span<const std::uint8_t> entropy) const override;
    // kWindowsDpapiProviderId.
    std::string_view provider_id() const override { return kWindowsDpapiProviderId; }
    // Always false.
    bool allows_password_only() const override { return false; }

  private:
    const std::filesystem::path vault_path_;
    const std::shared_ptr<const dpapi::DpapiSystem> system_;
};

}  // namespace ombrevale
