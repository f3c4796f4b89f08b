// Key protection for Linux desktops, where no per-user data-protection
// service can be counted on: a per-user 32-byte master key in a private file,
// and AES-256-GCM bound to the caller's entropy. It protects values against
// other users and against copies to another account (whose key differs), not
// against the same user's own processes, as Windows data protection does not
// either.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/protection_provider.h"
#include "primitives/random.h"

namespace ombrevale {

// Stored beside every value this provider protected; fixed for good.
inline constexpr std::string_view kLinuxKeyfileProviderId = "linux-user-keyfile-v1";
// The master key file's name inside the key-protection folder.
inline constexpr std::string_view kProtectionKeyFileName = "protection-key-v1";

class LinuxUserKeyfileProvider final : public ProtectionProvider {
  public:
    // `key_file` is the master key's path (in production the key-protection
    // folder / kProtectionKeyFileName); `random` supplies the master key and
    // the nonces and must outlive the provider. Touches no file.
    LinuxUserKeyfileProvider(std::filesystem::path vault_path, std::filesystem::path key_file,
                             RandomSource& random);

    // "LINUX_USER_KEYFILE_IMPLEMENTED".
    std::string_view status_label() const override;
    std::filesystem::path vault_path() const override { return vault_path_; }
    // Always true.
    bool is_available() const override { return true; }
    // "OVP1" || 12-byte nonce || AES-256-GCM(master key, data, associated data
    // "OMBREVALE-LINUX-USER-PROTECT-v1" || 0x00 || entropy) || 16-byte tag.
    // The first protect creates the master key file (random key, mode 0600,
    // folder 0700, flushed; a key file another process created meanwhile is
    // used instead). Fails with Unavailable for empty data or entropy, for
    // a master key file that cannot be created or is unusable (see
    // unprotect), and when the cipher cannot be set up or run.
    ProtectionResult<SecureBytes> protect(std::span<const std::uint8_t> data,
                                          std::span<const std::uint8_t> entropy) const override;
    // Opens a value made by protect with the same master key and entropy.
    // Fails with Unavailable for empty input, a missing master
    // key file (never created here), one that is not a regular file owned by
    // this user, without group or other permissions and exactly 32 bytes
    // long, for a cipher that cannot be set up or run, and for an opened
    // value that is not 32 bytes long; with AccountMismatch for a value
    // shorter than 32 bytes or without the "OVP1" prefix, and when
    // authentication fails (other entropy, another user's key, damage).
    ProtectionResult<SecureBytes> unprotect(std::span<const std::uint8_t> protected_data,
                                            std::span<const std::uint8_t> entropy) const override;
    // kLinuxKeyfileProviderId.
    std::string_view provider_id() const override { return kLinuxKeyfileProviderId; }
    // Always false.
    bool allows_password_only() const override { return false; }

  private:
    ProtectionResult<SecureBytes> load_or_create_key() const;

    const std::filesystem::path vault_path_;
    const std::filesystem::path key_file_;
    RandomSource& random_;
};

}  // namespace ombrevale
