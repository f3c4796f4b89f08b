/*
 * Reads and writes the vault file and the sealed wallet payload as JSON. Each reader starts from a
 * default-constructed record and lets json::read_record fill it from a table of member name,
 * required or defaulted, and target. Nested records go through the helpers in the anonymous
 * namespace, so read_vault_file drives read_kdf_metadata, read_vault_entries and
 * read_security_settings in turn. Each writer emits its members through a json::Writer in the same
 * order as the matching reader table lists them. The parse_* functions parse raw bytes into a
 * json::Value first and then run the matching reader.
 */
#include "vault/vault_records.h"

#include "primitives/encoding/base64.h"
#include "vault/entry_cipher.h"
#include "vault/vault_key.h"

namespace ombrevale {
namespace {

using json::into;
using json::JsonError;
using json::kDefaulted;
using json::kRequired;
using json::stored_record;
using json::Value;
using json::Writer;

// Builds the per-wallet auto-lock map from the `security` record. The member is defaulted, so a
// file without it yields an empty map.
Expected<VaultSecuritySettings, JsonError> read_security_settings(const Value& value) {
    VaultSecuritySettings settings;
    auto read_policies = [&settings](const Value& map) -> Expected<void, JsonError> {
        return json::read_map(
            map, [&settings](const json::Member& member) -> Expected<void, JsonError> {
                // A policy that fails to read aborts the whole settings record, and with it the
                // whole vault file.
                OV_TRY(const AutoLockPolicy policy, read_auto_lock_policy(member.value));
                // A repeated key keeps its last value.
                settings.auto_lock_by_wallet[std::string(member.key.view())] = policy;
                return {};
            });
    };
    OV_TRY_VOID(json::read_record(value, stored_record("VaultSecuritySettings"),
                                  {{"auto_lock_by_wallet", kDefaulted, read_policies}}));
    return settings;
}

// The identifier, public half, salt and nonce are required. The three defaulted members keep
// VaultEntry's initializers when absent: an empty ciphertext, no protected key and the
// password-only provider.
Expected<VaultEntry, JsonError> read_vault_entry(const Value& value) {
    VaultEntry entry;
    OV_TRY_VOID(json::read_record(
        value, stored_record("VaultEntry"),
        {
            {"wallet_id", kRequired, into(entry.wallet_id)},
            {"public", kRequired, into(entry.public_info, read_public_wallet_info)},
            {"salt", kRequired, into(entry.salt)},
            {"nonce", kRequired, into(entry.nonce)},
            {"ciphertext", kDefaulted, into(entry.ciphertext)},
            {"os_protected_key", kDefaulted, into(entry.os_protected_key)},
            {"protection_provider", kDefaulted, into(entry.protection_provider)},
        }));
    return entry;
}

Expected<std::vector<VaultEntry>, JsonError> read_vault_entries(const Value& value) {
    std::vector<VaultEntry> entries;
    // The reserve is only a size hint. It is skipped for non-arrays, whose handling is left to
    // read_seq.
    if (value.is_array()) entries.reserve(value.elements().size());
    OV_TRY_VOID(
        json::read_seq(value, [&entries](const Value& element) -> Expected<void, JsonError> {
            // The first bad entry stops the read, and the entries collected so far are dropped
            // with the error.
            OV_TRY(auto entry, read_vault_entry(element));
            entries.push_back(std::move(entry));
            return {};
        }));
    return entries;
}

// Four members are required. Only `security` may be absent, leaving empty settings.
Expected<VaultFile, JsonError> read_vault_file(const Value& value) {
    VaultFile file;
    OV_TRY_VOID(
        json::read_record(value, stored_record("VaultFile"),
                          {
                              {"version", kRequired, into(file.version)},
                              {"crypto_suite", kRequired, into(file.crypto_suite)},
                              {"kdf", kRequired, into(file.kdf, read_kdf_metadata)},
                              {"wallets", kRequired, into(file.wallets, read_vault_entries)},
                              {"security", kDefaulted, into(file.security, read_security_settings)},
                          }));
    return file;
}

// A missing value is written as an explicit null rather than left out, so every entry is written
// with the same set of members.
void write_optional_text(Writer& writer, const std::optional<std::string>& text) {
    if (text) {
        writer.string(*text);
    } else {
        writer.null();
    }
}

void write_vault_entry(Writer& writer, const VaultEntry& entry) {
    writer.begin_object();
    writer.key("wallet_id").string(entry.wallet_id);
    writer.key("public");
    write_public_wallet_info(writer, entry.public_info);
    writer.key("salt").string(entry.salt);
    writer.key("nonce").string(entry.nonce);
    // A watch-only entry's empty ciphertext is written as "" and not omitted.
    writer.key("ciphertext").string(entry.ciphertext);
    writer.key("os_protected_key");
    write_optional_text(writer, entry.os_protected_key);
    writer.key("protection_provider").string(entry.protection_provider);
    writer.end_object();
}

void write_security_settings(Writer& writer, const VaultSecuritySettings& settings) {
    writer.begin_object();
    writer.key("auto_lock_by_wallet").begin_object();
    // std::map iterates in bytewise key order, so a given settings map always produces the same
    // text.
    for (const auto& [wallet_id, policy] : settings.auto_lock_by_wallet) {
        writer.key(wallet_id);
        write_auto_lock_policy(writer, policy);
    }
    writer.end_object();
    writer.end_object();
}

}  // namespace

// Built from the same constants derive_vault_key uses, so the recorded metadata matches what the
// derivation actually computes.
KdfMetadata kdf_metadata() {
    return KdfMetadata{std::string(kVaultKdfName), kVaultKdfParams.memory_kib,
                       kVaultKdfParams.iterations, kVaultKdfParams.parallelism};
}

// Only the header members are filled; wallets and security stay empty.
VaultFile VaultFile::empty() {
    VaultFile file;
    file.version = kVaultVersion;
    file.crypto_suite = std::string(kVaultCryptoSuite);
    file.kdf = kdf_metadata();
    return file;
}

// All four members are required, so a partial KDF record is refused rather than completed with
// defaults.
Expected<KdfMetadata, JsonError> read_kdf_metadata(const Value& value) {
    KdfMetadata kdf;
    OV_TRY_VOID(json::read_record(value, stored_record("KdfMetadata"),
                                  {
                                      {"name", kRequired, into(kdf.name)},
                                      {"memory_kib", kRequired, into(kdf.memory_kib)},
                                      {"iterations", kRequired, into(kdf.iterations)},
                                      {"parallelism", kRequired, into(kdf.parallelism)},
                                  }));
    return kdf;
}

void write_kdf_metadata(Writer& writer, const KdfMetadata& kdf) {
    writer.begin_object();
    writer.key("name").string(kdf.name);
    writer.key("memory_kib").integer(kdf.memory_kib);
    writer.key("iterations").integer(kdf.iterations);
    writer.key("parallelism").integer(kdf.parallelism);
    writer.end_object();
}

// A JSON syntax error and a wrong record shape both come back as JsonError, from the first and
// second step respectively.
Expected<VaultFile, JsonError> parse_vault_file(std::span<const std::uint8_t> bytes) {
    OV_TRY(const Value document, json::parse(bytes));
    return read_vault_file(document);
}

// Members are written in the same order read_vault_file lists them, with the wallets array in
// vector order.
std::string vault_file_json(const VaultFile& file) {
    std::string out;
    Writer writer(out);
    writer.begin_object();
    writer.key("version").integer(file.version);
    writer.key("crypto_suite").string(file.crypto_suite);
    writer.key("kdf");
    write_kdf_metadata(writer, file.kdf);
    writer.key("wallets").begin_array();
    for (const VaultEntry& entry : file.wallets) write_vault_entry(writer, entry);
    writer.end_array();
    writer.key("security");
    write_security_settings(writer, file.security);
    writer.end_object();
    return out;
}

// Only the passphrase is defaulted. Its absence leaves the optional empty, which opening treats
// differently from a stored empty passphrase.
Expected<PrivatePayload, JsonError> read_private_payload(const Value& value) {
    PrivatePayload payload;
    OV_TRY_VOID(json::read_record(
        value, stored_record("PrivatePayload"),
        {
            {"mnemonic", kRequired, into(payload.mnemonic)},
            {"bip39_passphrase", kDefaulted, into(payload.bip39_passphrase)},
            {"wallet_identity_private_key", kRequired, into(payload.wallet_identity_private_key)},
            {"transaction_private_key", kRequired, into(payload.transaction_private_key)},
            {"device_private_key", kRequired, into(payload.device_private_key)},
        }));
    return payload;
}

Expected<PrivatePayload, JsonError> parse_private_payload(std::span<const std::uint8_t> bytes) {
    OV_TRY(const Value document, json::parse(bytes));
    return read_private_payload(document);
}

// No passphrase means the member is omitted, not written as null. An empty passphrase is written
// as "", so the two cases stay distinct when read back.
void write_private_payload(Writer& writer, const PrivatePayload& payload) {
    writer.begin_object();
    writer.key("mnemonic").string(payload.mnemonic.view());
    if (payload.bip39_passphrase) {
        writer.key("bip39_passphrase").string(payload.bip39_passphrase->view());
    }
    writer.key("wallet_identity_private_key").string(payload.wallet_identity_private_key.view());
    writer.key("transaction_private_key").string(payload.transaction_private_key.view());
    writer.key("device_private_key").string(payload.device_private_key.view());
    writer.end_object();
}

// A Base64 error and a decoded length other than kVaultKeySize both map to
// VaultAuthenticationFailed. Callers therefore see a malformed key the same way as a failed
// decryption.
Result<SecureBytes> decode_key_base64(std::string_view text) {
    auto key = encoding::base64_decode_secure(text);
    if (!key || key->size() != kVaultKeySize) {
        return unexpected(SecurityError(ErrorKind::VaultAuthenticationFailed));
    }
    return std::move(*key);
}

}  // namespace ombrevale
