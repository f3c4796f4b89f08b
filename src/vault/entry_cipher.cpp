/*
 * Seals and opens a vault entry. seal_entry_secret derives K; when the provider is available, it
 * has the provider protect K XOR a random key R and encrypts with R. open_entry_secret rebuilds K
 * from the stored salt, lets entry_key pick K or recover R from the protected key and provider
 * mark, then decrypts. Both bind the ciphertext to the wallet through vault_associated_data, so
 * opening under another wallet identifier fails authentication.
 */
#include "vault/entry_cipher.h"

#include <array>

#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/encoding/base64.h"
#include "vault/protection_failure.h"
#include "vault/vault_key.h"

namespace ombrevale {
namespace {

// The output has a's size and reads b at the same indexes, so b must be at least as long; it masks
// (K XOR R) and unmasks (K XOR M = R).
SecureBytes xor_keys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    SecureBytes out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] ^ b[i];
    return out;
}

SecurityError error(ErrorKind kind) {
    return SecurityError(kind);
}

// Chooses the encryption key of an opened entry from K and the provider.
Result<SecureBytes> entry_key(const SealedSecretView& sealed, SecureBytes password_key,
                              const ProtectionProvider& provider) {
    const bool marked_password_only = sealed.protection_provider == kPasswordOnlyProviderId;
    if (!sealed.os_protected_key) {
        // With a provider present, a password-only entry opens only if the provider permits them,
        // so dropping an entry's protected key does not reduce it to password protection.
        if (provider.is_available()) {
            if (provider.allows_password_only() && marked_password_only) return password_key;
            return unexpected(error(ErrorKind::OsProtectionUnavailable));
        }
        if (marked_password_only) return password_key;
        return unexpected(error(ErrorKind::UnsupportedVaultFormat));
    }
    if (!provider.is_available()) return unexpected(error(ErrorKind::OsProtectionUnavailable));
    // A key protected by another provider cannot be unprotected here, so this is reported as a
    // format mismatch, not a wrong password.
    if (provider.provider_id() != sealed.protection_provider) {
        return unexpected(error(ErrorKind::UnsupportedVaultFormat));
    }
    const auto protected_key = encoding::base64_decode(*sealed.os_protected_key);
    if (!protected_key) return unexpected(error(ErrorKind::VaultAuthenticationFailed));
    // The wallet identifier's bytes must match the entropy given to protect at sealing.
    OV_TRY(const SecureBytes masked,
           with_security_error(provider.unprotect(*protected_key, bytes_of(sealed.wallet_id))));
    // Only a 32-byte result can be the mask M, and xor_keys reads masked at every index of K.
    if (masked.size() != kVaultKeySize) {
        return unexpected(error(ErrorKind::VaultAuthenticationFailed));
    }
    // K XOR M = K XOR (K XOR R) = R, the key the entry was encrypted with.
    return xor_keys(password_key, masked);
}

}  // namespace

std::string vault_associated_data(std::string_view wallet_id) {
    std::string aad(kVaultCryptoSuite);
    aad += ':';
    aad += wallet_id;
    return aad;
}

Result<SealedSecret> seal_entry_secret(std::span<const std::uint8_t> plaintext,
                                       std::string_view password, std::string_view wallet_id,
                                       const ProtectionProvider& provider, RandomSource& random) {
    std::array<std::uint8_t, kVaultSaltSize> salt{};
    std::array<std::uint8_t, crypto::kGcmNonceSize> nonce{};
    random.fill(salt);
    random.fill(nonce);
    OV_TRY(const SecureBytes password_key, derive_vault_key(password, salt));
    SecureBytes random_key(kVaultKeySize);
    random.fill(random_key);

    SealedSecret sealed;
    // Switched to R only after protect succeeded, so a failed protect returns before anything is
    // encrypted.
    const SecureBytes* encryption_key = &password_key;
    if (provider.is_available()) {
        const SecureBytes masked = xor_keys(password_key, random_key);
        OV_TRY(const SecureBytes protected_key,
               with_security_error(provider.protect(masked, bytes_of(wallet_id))));
        // An empty value would be stored as an empty Base64 text that no unprotect could turn back
        // into the 32-byte mask.
        if (protected_key.empty()) return unexpected(error(ErrorKind::OsProtectionUnavailable));
        sealed.os_protected_key = encoding::base64_encode(protected_key);
        sealed.protection_provider = std::string(provider.provider_id());
        encryption_key = &random_key;
    } else {
        sealed.protection_provider = std::string(kPasswordOnlyProviderId);
    }

    const std::string aad = vault_associated_data(wallet_id);
    const auto ciphertext =
        crypto::aes256_gcm_seal(*encryption_key, nonce, plaintext, bytes_of(aad));
    if (!ciphertext) return unexpected(error(ErrorKind::CryptoFailure));
    sealed.salt = encoding::base64_encode(salt);
    sealed.nonce = encoding::base64_encode(nonce);
    sealed.ciphertext = encoding::base64_encode(*ciphertext);
    return sealed;
}

Result<SecureBytes> open_entry_secret(const SealedSecretView& sealed, std::string_view password,
                                      const ProtectionProvider& provider) {
    const auto salt = encoding::base64_decode(sealed.salt);
    const auto nonce = encoding::base64_decode(sealed.nonce);
    if (!salt || !nonce || salt->size() != kVaultSaltSize ||
        nonce->size() != crypto::kGcmNonceSize) {
        return unexpected(error(ErrorKind::UnsupportedVaultFormat));
    }
    const auto ciphertext = encoding::base64_decode(sealed.ciphertext);
    if (!ciphertext) return unexpected(error(ErrorKind::UnsupportedVaultFormat));

    // derive_vault_key also enforces the password length; reporting a short password as a failed
    // authentication keeps open from telling it apart from a wrong one.
    auto password_key = derive_vault_key(password, *salt);
    if (!password_key) {
        if (password_key.error().kind() == ErrorKind::PasswordTooShort) {
            return unexpected(error(ErrorKind::VaultAuthenticationFailed));
        }
        return unexpected(std::move(password_key).error());
    }
    OV_TRY(const SecureBytes key, entry_key(sealed, std::move(*password_key), provider));

    const std::string aad = vault_associated_data(sealed.wallet_id);
    auto plaintext = crypto::aes256_gcm_open(key, *nonce, *ciphertext, bytes_of(aad));
    if (!plaintext) {
        // Only a cipher that cannot run is CryptoFailure; any other GCM error, such as a short
        // ciphertext or a tag mismatch, counts as a wrong key or an altered entry.
        return unexpected(error(plaintext.error() == crypto::GcmError::CipherFailure
                                    ? ErrorKind::CryptoFailure
                                    : ErrorKind::VaultAuthenticationFailed));
    }
    return std::move(*plaintext);
}

}  // namespace ombrevale
