// The two key layers of a full vault entry and its AES-256-GCM sealing,
// apart from what is sealed (the caller serialises the private payload) and
// from the file (the caller stores the texts in the entry).
//
// Keys: K = derive_vault_key(password, salt). When the provider is available
// a random R encrypts, and the provider protects M = K XOR R bound to the
// wallet identifier; opening recovers M and computes K XOR M = R, so it takes
// both the password and the operating system's protection. Without an
// available provider K encrypts directly. Associated data:
// "OMBREVALE-NATIVE-VAULT-v1:" followed by the wallet identifier.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/protection_provider.h"
#include "primitives/random.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale {

inline constexpr std::string_view kVaultCryptoSuite = "OMBREVALE-NATIVE-VAULT-v1";
inline constexpr std::size_t kWalletIdLength = 32;

// The sealed members of a full vault entry, as stored: strict standard
// Base64 texts, and the provider identifier.
struct SealedSecret {
    std::string salt;
    std::string nonce;
    std::string ciphertext;  // encrypted payload followed by the 16-byte tag
    std::optional<std::string> os_protected_key;
    std::string protection_provider;
};

// The same members read from a stored entry, with the entry's own wallet
// identifier (the associated data and the protection entropy).
struct SealedSecretView {
    std::string_view wallet_id;
    std::string_view salt;
    std::string_view nonce;
    std::string_view ciphertext;
    std::optional<std::string_view> os_protected_key;
    std::string_view protection_provider;
};

// Seals `plaintext` for the wallet `wallet_id` (its 32 ASCII digits, used as
// associated data and as the protection entropy) with a fresh salt, nonce
// and random key from `random`. When the provider is available the entry
// gets an operating-system protected key and the provider's identifier;
// otherwise it has none and is marked "password-only-test-v1", the one mark
// under which such an entry can be opened again. Errors: PasswordTooShort
// (5) and CryptoFailure (19) of the derivation, and the provider's protect
// error unchanged; a provider that answers with an empty protected value
// gives OsProtectionUnavailable (15), since nothing could open that entry;
// a cipher that cannot be set up or run gives CryptoFailure (19).
// Every key is wiped on every path.
Result<SealedSecret> seal_entry_secret(std::span<const std::uint8_t> plaintext,
                                       std::string_view password, std::string_view wallet_id,
                                       const ProtectionProvider& provider, RandomSource& random);

// Opens a sealed entry with the password, checking in this order:
//  - salt, nonce, ciphertext strict Base64, salt 16 and nonce 12 bytes:
//    else UnsupportedVaultFormat (7);
//  - K from the password: a short password is VaultAuthenticationFailed (6),
//    exactly like a wrong one; CryptoFailure (19) passes;
//  - the key choice:
//      no protected key, provider available: K only when the provider allows
//        password-only entries and the entry is marked
//        "password-only-test-v1", else OsProtectionUnavailable (15);
//      no protected key, provider unavailable: K when the entry is marked
//        "password-only-test-v1", else UnsupportedVaultFormat (7);
//      protected key, provider unavailable: OsProtectionUnavailable (15);
//      protected key of another provider: UnsupportedVaultFormat (7);
//      protected key not strict Base64: VaultAuthenticationFailed (6);
//      unprotect's errors pass unchanged; a result that is not 32 bytes is
//        VaultAuthenticationFailed (6);
//  - AES-256-GCM: a cipher that cannot be set up or run is CryptoFailure
//    (19); a ciphertext shorter than its tag, a wrong key or an altered entry
//    is VaultAuthenticationFailed (6).
// Returns the decrypted payload in wiping storage; every key is wiped.
Result<SecureBytes> open_entry_secret(const SealedSecretView& sealed, std::string_view password,
                                      const ProtectionProvider& provider);

// "OMBREVALE-NATIVE-VAULT-v1:" followed by the wallet identifier.
std::string vault_associated_data(std::string_view wallet_id);

}  // namespace ombrevale
