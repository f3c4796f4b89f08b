/*
 * Builds the scope text, masks and wraps a per-scope book key, and seals a Book into an Envelope
 * or opens one back into a Book. Encrypting either reuses the key unwrapped from the stored
 * envelope through unwrap_key, or draws a new one through new_wrapped_key. Decrypting first checks
 * the envelope's fields and decoded sizes, then unwraps the key, opens the ciphertext with
 * AES-256-GCM under contact_aad, and reads and validates the book. Because the mask is an XOR,
 * mask_contact_key serves both before protect and after unprotect. Envelopes are written and read
 * as JSON by write_envelope_json, read_envelope and read_envelope_json.
 */
#include "contacts/contact_envelope.h"

#include <string>
#include <vector>

#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"

namespace ombrevale::contacts {
namespace {

using json::JsonError;
using json::Value;

// Expected sizes: the wallet id and the revision are counted in hex digits, the device key and
// seed in bytes.
constexpr std::size_t kWalletIdHexDigits = 32;
constexpr std::size_t kRevisionHexDigits = 64;
constexpr std::size_t kDevicePublicKeySize = 32;
constexpr std::size_t kDeviceSeedSize = 32;

// Every ContactError from this file except the oversized-plaintext Invalid comes from this helper,
// so callers learn nothing of which step failed.
Unexpected<ContactError> unavailable() {
    return unexpected(ContactError::Unavailable);
}

// The book key of a stored envelope: its `wrapped` value unprotected for the
// scope and unmasked.
Expected<SecureBytes, ContactError> unwrap_key(const ProtectionProvider& provider,
                                               const ContactWallet& wallet, std::string_view scope,
                                               std::span<const std::uint8_t> wrapped) {
    // The scope text is the provider's extra input here, just as in new_wrapped_key's protect
    // call, so the same bytes must be passed on both sides.
    auto key = provider.unprotect(wrapped, bytes_of(scope));
    if (!key) return unavailable();
    // The provider was only ever handed the masked key, so its output must be XORed with the same
    // scope mask to give the book key back; an output that is not 32 bytes fails here.
    OV_TRY_VOID(mask_contact_key(wallet, scope, *key));
    return std::move(*key);
}

// A fresh book key and its `wrapped` text.
Expected<std::pair<SecureBytes, std::string>, ContactError> new_wrapped_key(
    const ProtectionProvider& provider, const ContactWallet& wallet, std::string_view scope,
    RandomSource& random) {
    // `key` keeps the plain copy that seals the book now, and `masked` is a second copy that alone
    // is masked and protected for storage.
    SecureBytes key(kContactKeySize);
    random.fill(key);
    SecureBytes masked = key;
    OV_TRY_VOID(mask_contact_key(wallet, scope, masked));
    auto wrapped = provider.protect(masked, bytes_of(scope));
    if (!wrapped) return unavailable();
    // The protected bytes are stored as Base64 text, which encrypt_contact_book and
    // decrypt_contact_book decode again before unwrapping.
    return std::pair{std::move(key), encoding::base64_encode(*wrapped)};
}

}  // namespace

// Nothing is checked here: contact_scope checks the wallet id and public key, and mask_contact_key
// checks the seed size.
ContactWallet contact_wallet(const UnlockedWallet& wallet) {
    return ContactWallet{wallet.info.wallet_id, wallet.keys.device_public_key(),
                         wallet.keys.device_seed()};
}

Expected<std::string, ContactError> contact_scope(const ContactWallet& wallet,
                                                  std::string_view server_wallet_id) {
    // The wallet id is appended as given, so its letter case changes the scope just as the server
    // id's does; only the key line is normalised to lowercase.
    if (!is_uuid_shaped(server_wallet_id)) return unavailable();
    if (!encoding::is_hex(wallet.wallet_id, kWalletIdHexDigits)) return unavailable();
    if (wallet.device_public_key.size() != kDevicePublicKeySize) return unavailable();
    std::string scope;
    scope.append(kContactScopeTag);
    scope.push_back('\n');
    scope.append(wallet.wallet_id);
    scope.push_back('\n');
    scope.append(encoding::hex_lower(wallet.device_public_key));
    scope.push_back('\n');
    scope.append(server_wallet_id);
    return scope;
}

Expected<void, ContactError> mask_contact_key(const ContactWallet& wallet, std::string_view scope,
                                              std::span<std::uint8_t> key) {
    // Both sizes are checked before any byte changes, which is what leaves `key` untouched on
    // failure; the XOR loop depends on the 32-byte HMAC-SHA256 output covering the whole key.
    if (key.size() != kContactKeySize || wallet.device_seed.size() != kDeviceSeedSize) {
        return unavailable();
    }
    // The tag's final zero byte ends up between the tag letters and the scope text, which follows
    // with no separator of its own.
    std::vector<std::uint8_t> message(kContactMaskTag.begin(), kContactMaskTag.end());
    message.insert(message.end(), scope.begin(), scope.end());
    const SecureBytes mask = crypto::hmac_sha256(wallet.device_seed, message);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] ^= mask[i];
    return {};
}

std::string contact_aad(std::string_view scope, std::string_view revision,
                        std::string_view provider_id) {
    std::string aad;
    // Reserves the exact final length: the three parts plus two line feeds.
    aad.reserve(scope.size() + revision.size() + provider_id.size() + 2);
    aad.append(scope);
    aad.push_back('\n');
    aad.append(revision);
    aad.push_back('\n');
    aad.append(provider_id);
    return aad;
}

Expected<Envelope, ContactError> encrypt_contact_book(const ProtectionProvider& provider,
                                                      const ContactWallet& wallet,
                                                      std::string_view scope, const Book& book,
                                                      const Envelope* stored,
                                                      RandomSource& random) {
    // Without a revision there is nothing to bind into the associated data, so sealing refuses the
    // book.
    if (!book.revision) return unavailable();
    const SecureString plaintext = write_book_json(book);
    // The limit is applied to the plaintext before any key is unwrapped or drawn, so an oversized
    // book costs no provider call.
    if (plaintext.size() > kMaxBookJsonBytes) return unexpected(ContactError::Invalid);

    SecureBytes key;
    std::string wrapped;
    if (stored != nullptr) {
        // Every later write of a scope keeps the key of its first book.
        const auto decoded = encoding::base64_decode(stored->wrapped);
        // A stored `wrapped` that fails to decode or unwrap stops the write, instead of falling
        // back to a fresh key.
        if (!decoded) return unavailable();
        OV_TRY(key, unwrap_key(provider, wallet, scope, *decoded));
        // Copied unchanged, so the new envelope's `wrapped` equals the old one byte for byte.
        wrapped = stored->wrapped;
    } else {
        OV_TRY(auto fresh, new_wrapped_key(provider, wallet, scope, random));
        key = std::move(fresh.first);
        wrapped = std::move(fresh.second);
    }

    // A new nonce is drawn on each call, also when the key is reused from `stored`.
    std::vector<std::uint8_t> nonce(crypto::kGcmNonceSize);
    random.fill(nonce);
    const std::string_view provider_id = provider.provider_id();
    const std::string_view revision = book.revision->view();
    // decrypt_contact_book rebuilds the same associated data from the envelope's own revision and
    // provider, so a change to either field in the file makes the open fail.
    const auto sealed = crypto::aes256_gcm_seal(
        key, nonce, plaintext.bytes(), bytes_of(contact_aad(scope, revision, provider_id)));
    if (!sealed) return unavailable();

    // Revision and provider are kept in clear, because opening needs them to rebuild the
    // associated data.
    Envelope envelope;
    envelope.version = kContactEnvelopeVersion;
    envelope.provider = std::string(provider_id);
    envelope.revision = std::string(revision);
    envelope.wrapped = std::move(wrapped);
    envelope.nonce = encoding::base64_encode(nonce);
    envelope.ciphertext = encoding::base64_encode(*sealed);
    return envelope;
}

Expected<Book, ContactError> decrypt_contact_book(const ProtectionProvider& provider,
                                                  const ContactWallet& wallet,
                                                  std::string_view scope,
                                                  const Envelope& envelope) {
    // The cheap field checks come before any Base64 decoding or provider call.
    if (envelope.version != kContactEnvelopeVersion) return unavailable();
    if (!provider.is_available()) return unavailable();
    if (envelope.provider != provider.provider_id()) return unavailable();
    if (!encoding::is_hex(envelope.revision, kRevisionHexDigits)) return unavailable();

    const auto wrapped = encoding::base64_decode(envelope.wrapped);
    // An empty wrapped key is refused along with an oversized one.
    if (!wrapped || wrapped->empty() || wrapped->size() > kMaxWrappedKeyBytes) {
        return unavailable();
    }
    const auto nonce = encoding::base64_decode(envelope.nonce);
    if (!nonce || nonce->size() != crypto::kGcmNonceSize) return unavailable();
    const auto sealed = encoding::base64_decode(envelope.ciphertext);
    // The upper bound is the largest sealable plaintext plus the 16-byte tag, matching the limit
    // in encrypt_contact_book.
    if (!sealed || sealed->size() > kMaxCiphertextBytes) return unavailable();

    OV_TRY(const SecureBytes key, unwrap_key(provider, wallet, scope, *wrapped));
    const auto plaintext = crypto::aes256_gcm_open(
        key, *nonce, *sealed, bytes_of(contact_aad(scope, envelope.revision, envelope.provider)));
    if (!plaintext) return unavailable();

    auto book = read_book_json(*plaintext);
    if (!book) return unavailable();
    // A book whose revision is null or differs from the envelope's is refused even though it
    // decrypted.
    if (!book->revision || book->revision->view() != envelope.revision) return unavailable();
    // A stored book that breaks a rule is treated as unreadable.
    if (!validate_contacts(book->contacts)) return unavailable();
    return std::move(*book);
}

// The member order follows Envelope's declaration, which the array form read by read_envelope also
// expects.
std::string write_envelope_json(const Envelope& envelope) {
    std::string out;
    json::Writer writer(out);
    writer.begin_object();
    writer.key("version").integer(envelope.version);
    writer.key("provider").string(envelope.provider);
    writer.key("revision").string(envelope.revision);
    writer.key("wrapped").string(envelope.wrapped);
    writer.key("nonce").string(envelope.nonce);
    writer.key("ciphertext").string(envelope.ciphertext);
    writer.end_object();
    return out;
}

Expected<Envelope, JsonError> read_envelope(const Value& value) {
    json::RecordPolicy policy = json::stored_record("Envelope");
    // Unknown members are refused whatever stored_record chose, so an envelope with an extra
    // member does not read.
    policy.unknown = json::RecordPolicy::Unknown::Refuse;
    Envelope envelope;
    OV_TRY_VOID(
        json::read_record(value, policy,
                          {
                              {"version", json::kRequired, json::into(envelope.version)},
                              {"provider", json::kRequired, json::into(envelope.provider)},
                              {"revision", json::kRequired, json::into(envelope.revision)},
                              {"wrapped", json::kRequired, json::into(envelope.wrapped)},
                              {"nonce", json::kRequired, json::into(envelope.nonce)},
                              {"ciphertext", json::kRequired, json::into(envelope.ciphertext)},
                          }));
    return envelope;
}

Expected<Envelope, JsonError> read_envelope_json(std::span<const std::uint8_t> text) {
    // A parse failure comes back as its JsonError; otherwise the single value goes to
    // read_envelope.
    OV_TRY(const Value value, json::parse(text));
    return read_envelope(value);
}

}  // namespace ombrevale::contacts
