/*
 * Derives the vault's password key. The password is first counted in Unicode scalar values, then
 * its raw bytes go through Argon2id with the fixed vault parameters and the given salt.
 */
#include "vault/vault_key.h"

#include "primitives/encoding/utf8.h"

namespace ombrevale {

Result<SecureBytes> derive_vault_key(std::string_view password,
                                     std::span<const std::uint8_t> salt) {
    const auto characters = encoding::utf8_scalar_count(password);
    // Text that is not valid UTF-8 yields no count, so it is refused as too short just like an
    // 11-character password.
    if (!characters || *characters < kMinimumPasswordCharacters) {
        return unexpected(SecurityError(ErrorKind::PasswordTooShort));
    }
    const std::span<const std::uint8_t> password_bytes(
        reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    auto key = crypto::argon2id(password_bytes, salt, kVaultKdfParams, kVaultKeySize);
    if (!key) return unexpected(SecurityError(ErrorKind::CryptoFailure));
    return std::move(*key);
}

}  // namespace ombrevale
