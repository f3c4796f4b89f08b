// The one interface through which the native side asks the operating system
// to protect a small secret for the current user. The vault uses it for the
// second key layer of every full wallet entry, the display-name and
// contact-book stores for their file keys. One instance is built at start-up
// and shared (std::shared_ptr) by everything that needs it; implementations
// keep no secret in memory between calls and need no lock of their own
// (every caller holds the security core's lock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale {

// Written as `protection_provider` of vault entries sealed with Windows data
// protection, and as the provider of display-name and contact-book envelopes.
inline constexpr std::string_view kWindowsDpapiProviderId = "windows-dpapi-current-user-v1";
// Vault entries without an operating-system protected key (watch-only
// wallets, and entries whose provider member is missing). No provider that
// really protects anything reports it.
inline constexpr std::string_view kPasswordOnlyProviderId = "password-only-test-v1";

// Every value this system protects is this long; unprotect refuses others.
inline constexpr std::size_t kProtectedSecretSize = 32;

// Why a value could not be protected or opened. The stores built on a
// provider turn these into their own errors.
enum class ProtectionError : std::uint8_t {
    // The system cannot protect or unprotect now, the input is empty or too
    // long, or the output is unusable.
    Unavailable,
    // The value does not open for this user and entropy (another user's
    // value, other entropy, damage).
    AccountMismatch,
};

template <typename T>
using ProtectionResult = Expected<T, ProtectionError>;

class ProtectionProvider {
  public:
    virtual ~ProtectionProvider() = default;

    // A fixed text shown as the security status's `os_secure_storage`.
    virtual std::string_view status_label() const = 0;
    // A copy of the vault path given at construction.
    virtual std::filesystem::path vault_path() const = 0;
    // Whether protect and unprotect can work at all. Callers ask before every
    // use: when false the vault seals with the password alone and the
    // display-name and contact-book stores refuse to work.
    virtual bool is_available() const = 0;
    // The protected form of `data`, bound to `entropy` (both non-empty): only
    // unprotect with the same entropy, for the same user, gives `data` back.
    // Fails with Unavailable for empty data or entropy and when the system
    // cannot protect; never returns an empty value.
    virtual ProtectionResult<SecureBytes> protect(std::span<const std::uint8_t> data,
                                                  std::span<const std::uint8_t> entropy) const = 0;
    // The exactly 32 bytes that protect was given with this entropy. Fails
    // with AccountMismatch when the value is found not to open for this user
    // and entropy (other entropy, another user's value, damage), and with
    // Unavailable for empty input, any other system failure, or an opened
    // value that is not 32 bytes long.
    virtual ProtectionResult<SecureBytes> unprotect(
        std::span<const std::uint8_t> protected_data,
        std::span<const std::uint8_t> entropy) const = 0;
    // A fixed identifier stored beside every protected value; never changes
    // for a given implementation.
    virtual std::string_view provider_id() const = 0;
    // Whether a vault entry without an operating-system protected key may be
    // opened at all.
    virtual bool allows_password_only() const = 0;
};

}  // namespace ombrevale
