/*
 * Keeps a wallet's display name in a sealed label file beside the vault, one per wallet and device
 * key. The file is a JSON envelope holding a provider-protected AES-256-GCM file key, a nonce, and
 * the ciphertext of a JSON label: the name, its salt, and the service's signed grant. A context
 * built from the wallet id and device key has three uses. Its SHA-256 names the file, it is the
 * entropy for protecting the key, and with the provider id it is the authenticated data. Reads
 * open the envelope through Sealer and re-verify the grant. Writes verify first, take a
 * non-waiting lock, reuse an existing label's key only if that label still opens, seal, re-open
 * the result, and replace the file through a randomly named temporary.
 */
#include "server_auth/display_name_store.h"

#include <array>
#include <utility>
#include <vector>

#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/json.h"
#include "primitives/secure_memory.h"
#include "server_auth/profile_name.h"
#include "vault/protection_failure.h"

namespace ombrevale::server_auth {
namespace {

// Wallet ids must be exactly 32 hex digits, or label_context refuses the wallet.
constexpr std::size_t kWalletIdHexDigits = 32;
// Becomes 32 hex digits in each temporary file name.
constexpr std::size_t kTempNameRandomBytes = 16;

// The label file's record. Nothing in it is secret: the file key is only
// there in its protected form and the label only sealed.
struct Envelope {
    // Must equal kDisplayNameEnvelopeVersion, or file_key refuses the envelope.
    std::uint8_t version = 0;
    // Id of the provider that protected the file key; an envelope from another provider is refused
    // before unprotect is tried.
    std::string provider;
    // Base64 of the protected file key; it is carried unchanged into every rewrite of the same
    // label.
    std::string wrapped;
    // Base64 of the GCM nonce; a fresh one is drawn on every write.
    std::string nonce;
    // Base64 of the sealed label; its decoded size is limited before decryption.
    std::string ciphertext;
};

// The sealed plaintext, kept in wiping storage.
struct Label {
    SecureString name;
    SecureString salt;
    // The grant exactly as received; it is verified again each time the label is opened.
    SecureString payload;
    SecureString signature;
};

// Both records refuse members of other names, as well as missing and
// repeated ones, so that a file is either exactly what this store wrote or
// unreadable.
json::RecordPolicy strict_record(std::string_view name) {
    json::RecordPolicy policy = json::stored_record(name);
    policy.unknown = json::RecordPolicy::Unknown::Refuse;
    return policy;
}

Expected<Envelope, json::JsonError> read_envelope_json(std::span<const std::uint8_t> bytes) {
    OV_TRY(const json::Value value, json::parse(bytes));
    Envelope envelope;
    // All five members are required, and strict_record refuses extra or repeated ones, so any
    // other shape fails as a JsonError.
    OV_TRY_VOID(
        json::read_record(value, strict_record("Envelope"),
                          {
                              {"version", json::kRequired, json::into(envelope.version)},
                              {"provider", json::kRequired, json::into(envelope.provider)},
                              {"wrapped", json::kRequired, json::into(envelope.wrapped)},
                              {"nonce", json::kRequired, json::into(envelope.nonce)},
                              {"ciphertext", json::kRequired, json::into(envelope.ciphertext)},
                          }));
    return envelope;
}

// Writes exactly the five members read_envelope_json requires, so a written envelope passes its
// strict reading.
std::string envelope_json(const Envelope& envelope) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("version").integer(envelope.version);
    w.key("provider").string(envelope.provider);
    w.key("wrapped").string(envelope.wrapped);
    w.key("nonce").string(envelope.nonce);
    w.key("ciphertext").string(envelope.ciphertext);
    w.end_object();
    return out;
}

Expected<Label, json::JsonError> read_label_json(std::span<const std::uint8_t> plaintext) {
    OV_TRY(const json::Value value, json::parse(plaintext));
    Label label;
    OV_TRY_VOID(json::read_record(value, strict_record("Label"),
                                  {
                                      {"name", json::kRequired, json::into(label.name)},
                                      {"salt", json::kRequired, json::into(label.salt)},
                                      {"payload", json::kRequired, json::into(label.payload)},
                                      {"signature", json::kRequired, json::into(label.signature)},
                                  }));
    return label;
}

// Built in a SecureString because the serialised text contains the name and grant, which are wiped
// on release.
SecureString label_json(const Label& label) {
    SecureString out;
    json::Writer w(out);
    w.begin_object();
    w.key("name").string(label.name);
    w.key("salt").string(label.salt);
    w.key("payload").string(label.payload);
    w.key("signature").string(label.signature);
    w.end_object();
    return out;
}

// The stored evidence must be the service's grant for this device and for
// exactly this name and salt. The grant's wallet id and times are left
// alone: the label context binds the file to the wallet, and a stored name
// outlives the grant's short window.
Result<void> verify_label(const Label& label, const PublicWalletInfo& wallet,
                          std::span<const std::uint8_t> server_key_a) {
    // Any failure of the grant check, whatever its kind, becomes InvalidSigningRequest.
    auto grant = verify_profile_name_grant(label.payload, label.signature, server_key_a);
    if (!grant) return unexpected(invalid_signing_request());
    if (grant->devicePublicKey != wallet.device_public_key)
        return unexpected(invalid_signing_request());
    // The name and salt must hash to the commitment the service signed, so a label cannot carry a
    // name that the grant did not cover.
    auto commitment = name_commitment(label.name, label.salt);
    if (!commitment) return unexpected(invalid_signing_request());
    if (*commitment != grant->nameCommitment) return unexpected(invalid_signing_request());
    return {};
}

// nullopt when no label file exists; the file's bytes are not secret.
Result<std::optional<Envelope>> read_envelope(const std::filesystem::path& label_path) {
    // Asks for one byte more than the limit, so an oversize file shows up as a result longer than
    // the limit.
    OV_TRY(const auto bytes, read_file(label_path, kMaxLabelFileBytes + 1));
    // An absent file is not an error; it reads as no envelope.
    if (!bytes) return std::optional<Envelope>();
    if (bytes->size() > kMaxLabelFileBytes) return unexpected(invalid_signing_request());
    OV_TRY(Envelope envelope, read_envelope_json(*bytes));
    return std::optional<Envelope>(std::move(envelope));
}

// The steps that need the provider, kept out of the header.
class Sealer {
  public:
    explicit Sealer(const ProtectionProvider* provider) : provider_(provider) {}

    // Both read and write refuse when no provider was given or the provider reports itself
    // unavailable.
    bool available() const { return provider_ != nullptr && provider_->is_available(); }

    // The envelope's file key, unprotected with the context as entropy.
    Result<SecureBytes> file_key(const Envelope& envelope, std::string_view context) const {
        // Version and provider are checked before anything is decoded or passed to the provider.
        if (!available() || envelope.version != kDisplayNameEnvelopeVersion ||
            envelope.provider != provider_->provider_id()) {
            return unexpected(invalid_signing_request());
        }
        const auto wrapped = encoding::base64_decode(envelope.wrapped);
        // An empty or oversized wrapped key is refused before the provider sees it.
        if (!wrapped || wrapped->empty() || wrapped->size() > kMaxWrappedFileKeyBytes) {
            return unexpected(invalid_signing_request());
        }
        OV_TRY(SecureBytes key,
               with_security_error(provider_->unprotect(*wrapped, bytes_of(context))));
        // A key of any length other than AES-256's is refused before use.
        if (key.size() != crypto::kAesKeySize) return unexpected(invalid_signing_request());
        return key;
    }

    // Decrypts and verifies the envelope's label. The file key and the
    // plaintext live in wiping storage and are released on every path.
    Result<Label> open(const Envelope& envelope, std::string_view context,
                       const PublicWalletInfo& wallet,
                       std::span<const std::uint8_t> server_key_a) const {
        OV_TRY(const SecureBytes key, file_key(envelope, context));
        const auto nonce = encoding::base64_decode(envelope.nonce);
        if (!nonce || nonce->size() != crypto::kGcmNonceSize)
            return unexpected(invalid_signing_request());
        const auto sealed = encoding::base64_decode(envelope.ciphertext);
        if (!sealed || sealed->size() > kMaxLabelCiphertextBytes)
            return unexpected(invalid_signing_request());
        // The AAD ties the ciphertext to this wallet, device key and provider; GCM refuses to open
        // a label sealed under a different one.
        const std::string aad = label_aad(context, envelope.provider);
        const auto plaintext = crypto::aes256_gcm_open(key, *nonce, *sealed, bytes_of(aad));
        if (!plaintext) return unexpected(invalid_signing_request());
        // The plaintext is parsed and its grant verified only after authenticated decryption
        // succeeds.
        OV_TRY(Label label, read_label_json(*plaintext));
        OV_TRY_VOID(verify_label(label, wallet, server_key_a));
        return label;
    }

    // A new file key and its protected form as Base64.
    Result<std::string> new_file_key(RandomSource& random, std::string_view context,
                                     SecureBytes& key) const {
        // Sized to the AES key length first, so fill writes a whole key into caller-owned wiping
        // storage.
        key.assign(crypto::kAesKeySize, 0);
        random.fill(key);
        OV_TRY(const SecureBytes wrapped,
               with_security_error(provider_->protect(key, bytes_of(context))));
        // Only the protected form is returned; the raw key stays in the caller's SecureBytes.
        return encoding::base64_encode(wrapped);
    }

    std::string_view provider_id() const { return provider_->provider_id(); }

  private:
    const ProtectionProvider* provider_;
};

}  // namespace

Result<std::string> label_context(const PublicWalletInfo& wallet) {
    // An id that is not 32 hex digits, or an empty device key, leaves no context to bind or name
    // the file.
    if (!encoding::is_hex(wallet.wallet_id, kWalletIdHexDigits) ||
        wallet.device_public_key.empty()) {
        return unexpected(invalid_signing_request());
    }
    // The context is the tag, a newline, the wallet id, a newline, then the device key.
    std::string context(kLabelContextTag);
    context += '\n';
    context += wallet.wallet_id;
    context += '\n';
    context += wallet.device_public_key;
    return context;
}

// Sealing and opening both build the AAD here, so the context, newline and provider id always
// match byte for byte.
std::string label_aad(std::string_view context, std::string_view provider_id) {
    std::string aad(context);
    aad += '\n';
    aad += provider_id;
    return aad;
}

DisplayNameStore::DisplayNameStore(std::filesystem::path vault_path,
                                   std::shared_ptr<ProtectionProvider> provider,
                                   RandomSource& random, WriteFaults* faults)
    : vault_path_(std::move(vault_path)),
      provider_(std::move(provider)),
      random_(&random),
      faults_(faults) {}

DisplayNameStore::DisplayNameStore(const VaultStore& vault, RandomSource& random,
                                   WriteFaults* faults)
    : DisplayNameStore(vault.vault_path(), vault.provider(), random, faults) {}

Result<DisplayNamePaths> DisplayNameStore::path(const std::filesystem::path& vault_path,
                                                std::string_view context) {
    // Without a parent folder or file name there is nowhere to place the label folder beside the
    // vault.
    if (!vault_path.has_filename() || !vault_path.has_parent_path())
        return unexpected(invalid_signing_request());
    // The file name is 64 lowercase hex digits of SHA-256 over the context, so neither the wallet
    // id nor the device key appears in the path. The label and its lock share this stem.
    const std::string digest = encoding::hex_lower(crypto::sha256(context));
    DisplayNamePaths paths;
    paths.folder = vault_path.parent_path() / kDisplayNamesFolder;
    paths.label = paths.folder / (digest + ".json");
    paths.lock = paths.folder / (digest + ".lock");
    return paths;
}

Result<std::optional<std::string>> DisplayNameStore::read(
    const PublicWalletInfo& wallet, std::span<const std::uint8_t> server_key_a) const {
    OV_TRY(const std::string context, label_context(wallet));
    OV_TRY(const DisplayNamePaths paths, path(vault_path_, context));
    OV_TRY(const std::optional<Envelope> envelope, read_envelope(paths.label));
    // A wallet without a label file has no name; this is not an error.
    if (!envelope) return std::optional<std::string>();
    // A file that exists but fails to open or verify is an error rather than "no name".
    OV_TRY(const Label label,
           Sealer(provider_.get()).open(*envelope, context, wallet, server_key_a));
    return std::optional<std::string>(std::string(label.name.view()));
}

Result<void> DisplayNameStore::write(const PublicWalletInfo& wallet,
                                     std::span<const std::uint8_t> server_key_a,
                                     std::string_view name, std::string_view salt,
                                     std::string_view payload, std::string_view signature) const {
    const Sealer sealer(provider_.get());
    // Checked before anything is written to disk.
    if (!sealer.available()) return unexpected(invalid_signing_request());
    const Label label{SecureString(name), SecureString(salt), SecureString(payload),
                      SecureString(signature)};
    // The grant is verified before any folder or lock is created, so a refused name writes
    // nothing.
    OV_TRY_VOID(verify_label(label, wallet, server_key_a));
    OV_TRY(const std::string context, label_context(wallet));
    OV_TRY(const DisplayNamePaths paths, path(vault_path_, context));

    if (auto made = create_private_directories(paths.folder); !made) {
        return unexpected(SecurityError(std::move(made).error()));
    }
    auto lock = FileLock::try_acquire(paths.lock);
    if (!lock) {
        // Tried once, never waited for: another writer means this one stops.
        if (lock.error().opened) return unexpected(invalid_signing_request());
        return unexpected(SecurityError(std::move(lock).error().io));
    }
    const FileLock held = std::move(*lock);  // released on every return below

    // An existing label must still open before it is replaced; its file key
    // and protected form are kept for good.
    OV_TRY(const std::optional<Envelope> stored, read_envelope(paths.label));
    SecureBytes key;
    std::string wrapped;
    if (stored) {
        // A stored label that no longer opens, such as one sealed by another provider, stops the
        // write instead of being overwritten.
        OV_TRY_VOID(sealer.open(*stored, context, wallet, server_key_a));
        // The key is unprotected again here because open does not hand back its key.
        OV_TRY(key, sealer.file_key(*stored, context));
        wrapped = stored->wrapped;
    } else {
        // No label yet, so a fresh key is drawn and protected under this context.
        OV_TRY(wrapped, sealer.new_file_key(*random_, context, key));
    }

    std::array<std::uint8_t, crypto::kGcmNonceSize> nonce{};
    // The file key is reused across rewrites, so each write needs a new nonce; repeating a GCM
    // nonce under one key breaks its confidentiality.
    random_->fill(nonce);
    const std::string provider_id(sealer.provider_id());
    const SecureString plaintext = label_json(label);
    // Guards the seal against a key of any other length from either branch.
    if (key.size() != crypto::kAesKeySize) return unexpected(invalid_signing_request());
    const std::string aad = label_aad(context, provider_id);
    const auto sealed = crypto::aes256_gcm_seal(key, nonce, plaintext.bytes(), bytes_of(aad));
    if (!sealed) return unexpected(invalid_signing_request());
    const Envelope fresh{kDisplayNameEnvelopeVersion, provider_id, std::move(wrapped),
                         encoding::base64_encode(nonce), encoding::base64_encode(*sealed)};

    // What is written must read back as this name before it replaces anything.
    OV_TRY(const Label reopened, sealer.open(fresh, context, wallet, server_key_a));
    // Round trip check: the decrypted name must equal the requested one exactly.
    if (reopened.name.view() != name) return unexpected(invalid_signing_request());

    std::array<std::uint8_t, kTempNameRandomBytes> temp_random{};
    random_->fill(temp_random);
    WriteOptions options;
    // For example, the temporary is the 64-digit digest, a dot, 32 random hex digits, then ".tmp",
    // in the label's folder.
    options.temp_name =
        paths.label.stem().string() + "." + encoding::hex_lower(temp_random) + ".tmp";
    options.exclusive_temp = true;
    options.faults = faults_;
    const std::string content = envelope_json(fresh);
    // A replace failure is converted to a SecurityError carrying its I/O message.
    if (auto replaced = replace_file(paths.label, bytes_of(content), options); !replaced) {
        return unexpected(SecurityError(std::move(replaced).error()));
    }
    return {};
}

}  // namespace ombrevale::server_auth
