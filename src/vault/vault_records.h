// The records of the vault file "ombrevale-vault.json" and the sealed
// plaintext of a wallet, with their JSON forms.
//
// Writing: compact, members in declaration order. Reading follows the
// stored-record rules of the JSON layer: members other than those listed are
// skipped, a member given twice is refused, a missing required member is
// refused, the array form is read by position and may end early only where
// every remaining member has a value to take when missing, integers outside
// their width are refused. Expectation texts name the records
// ("struct VaultFile with 5 elements", "struct VaultEntry", ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protection_provider.h"
#include "primitives/json/json.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "security/auto_lock_policy.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

inline constexpr std::string_view kVaultFileName = "ombrevale-vault.json";
inline constexpr std::uint8_t kVaultVersion = 1;
// The largest vault file that is read or written. Entries are a few KiB, so
// this is far beyond any real vault; it keeps a huge or sparse file from
// exhausting memory.
inline constexpr std::size_t kMaxVaultFileBytes = 64 * 1024 * 1024;

// The password key derivation's parameters, recorded in the vault and in
// every portable backup. Only the values of kdf_metadata() are accepted.
struct KdfMetadata {
    std::string name;
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;

    bool operator==(const KdfMetadata&) const = default;
};

// "Argon2id", 65536 KiB, 3 iterations, parallelism 1.
KdfMetadata kdf_metadata();

// One stored wallet. A full wallet carries its sealed secrets; a watch-only
// wallet has empty salt, nonce and ciphertext, no protected key and the
// provider "password-only-test-v1".
struct VaultEntry {
    std::string wallet_id;                        // the key every lookup uses
    PublicWalletInfo public_info;                 // member "public"
    std::string salt;                             // Base64 of 16 bytes
    std::string nonce;                            // Base64 of 12 bytes
    std::string ciphertext;                       // Base64 of ciphertext || tag; "" when missing
    std::optional<std::string> os_protected_key;  // null when missing
    std::string protection_provider{kPasswordOnlyProviderId};  // when missing
};

// Per-wallet settings; keys are not tied to the stored wallets. The map
// orders its keys bytewise, which is the order they are written in.
struct VaultSecuritySettings {
    std::map<std::string, AutoLockPolicy> auto_lock_by_wallet;
};

// The whole vault file.
struct VaultFile {
    std::uint8_t version = kVaultVersion;
    std::string crypto_suite;
    KdfMetadata kdf;
    std::vector<VaultEntry> wallets;  // in file order
    VaultSecuritySettings security;   // empty when missing

    // The vault a missing file stands for: version 1, the vault suite, the
    // fixed KDF record, no wallets, no settings.
    static VaultFile empty();
};

// The secret half of a wallet: the plaintext of an entry's ciphertext and the
// `private` member of a portable backup. Every text lives in wiping storage.
struct PrivatePayload {
    SecureString mnemonic;
    std::optional<SecureString> bip39_passphrase;  // left out when none
    SecureString wallet_identity_private_key;      // Base64 of a 32-byte seed
    SecureString transaction_private_key;
    SecureString device_private_key;
};

// Parses `bytes` as one VaultFile (whitespace alone may follow). Refuses
// with the JSON reader's error: not JSON, empty input, wrong types, missing
// or repeated members, integers out of width, a bad PublicWalletInfo or
// AutoLockPolicy. The values of version, suite and kdf are not checked here.
Expected<VaultFile, json::JsonError> parse_vault_file(std::span<const std::uint8_t> bytes);
// The file as compact JSON text. Cannot fail.
std::string vault_file_json(const VaultFile& file);

// Reads one KdfMetadata record (also used by portable backups).
Expected<KdfMetadata, json::JsonError> read_kdf_metadata(const json::Value& value);
void write_kdf_metadata(json::Writer& writer, const KdfMetadata& kdf);

// Parses decrypted bytes as one PrivatePayload without copying them out of
// wiping storage. Errors as for parse_vault_file.
Expected<PrivatePayload, json::JsonError> parse_private_payload(
    std::span<const std::uint8_t> bytes);
Expected<PrivatePayload, json::JsonError> read_private_payload(const json::Value& value);
// The payload's members, compactly, `bip39_passphrase` left out when none.
void write_private_payload(json::Writer& writer, const PrivatePayload& payload);

// Decodes one private key of a PrivatePayload: strict standard Base64 of
// exactly 32 bytes, else VaultAuthenticationFailed (6). The result and the
// decoding buffer are wiping storage.
Result<SecureBytes> decode_key_base64(std::string_view text);

}  // namespace ombrevale
