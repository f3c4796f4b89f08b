// The password key of vault entries and portable backups: Argon2id with
// fixed parameters. The same values are written into every vault file and
// backup as their `kdf` record; the derivation never reads them from a file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "primitives/crypto/argon2id.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale {

inline constexpr std::string_view kVaultKdfName = "Argon2id";
inline constexpr crypto::Argon2Params kVaultKdfParams{65536, 3, 1};
inline constexpr std::size_t kVaultKeySize = 32;
inline constexpr std::size_t kVaultSaltSize = 16;
// Counted in Unicode scalar values, not bytes.
inline constexpr std::size_t kMinimumPasswordCharacters = 12;

// Argon2id version 0x13 (65536 KiB, 3 passes, 1 lane, no secret, no
// associated data) of the password's UTF-8 bytes and `salt`, 32 bytes.
// Refuses with PasswordTooShort (5) a password of fewer than 12 Unicode
// scalar values, and also one that is not valid UTF-8 (such a text cannot
// have been typed). CryptoFailure (19) when the computation fails, including
// a salt that is not 16 bytes long. The password is only read.
Result<SecureBytes> derive_vault_key(std::string_view password, std::span<const std::uint8_t> salt);

}  // namespace ombrevale
