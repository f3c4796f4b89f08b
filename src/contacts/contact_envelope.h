// Sealing a contact book into its envelope and opening it again.
//
// A book is bound to the local wallet, its device key on this computer and
// the server wallet the core bound it to: those three make the scope text.
// The book key (CK) is 32 random bytes that live only inside the envelope,
// masked with an HMAC of the device key's seed and then protected by the
// operating system for the current user; the book is sealed with AES-256-GCM
// under associated data that names the scope, the revision and the provider.
// A file copied to another account, device key or scope does not open.
//
// Every failure here is reported as Unavailable (a plaintext too long to seal
// alone is Invalid), never which step failed. The book key, its masked copy,
// the mask and the plaintext are wiped on every path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contacts/contact_book.h"
#include "platform/protection_provider.h"
#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/random.h"
#include "primitives/result.h"
#include "wallet/wallet_keys.h"

namespace ombrevale::contacts {

// First line of every scope text.
inline constexpr std::string_view kContactScopeTag = "OMBREVALE-LOCAL-CONTACTS-v2";
// The HMAC message prefix of the key mask: 30 letters and a zero byte.
inline constexpr std::string_view kContactMaskTag{"OMBREVALE-CONTACTS-KEY-MASK-v2\0", 31};
inline constexpr std::uint64_t kContactEnvelopeVersion = 2;
inline constexpr std::size_t kContactKeySize = 32;
// Bounds of an envelope's decoded members, checked before anything is
// unprotected or opened.
inline constexpr std::size_t kMaxWrappedKeyBytes = 16384;
inline constexpr std::size_t kMaxCiphertextBytes = kMaxBookJsonBytes + 16;

// What the contact book reads of the unlocked wallet, borrowed for one call
// and never copied.
struct ContactWallet {
    std::string_view wallet_id;                       // as stored, 32 hex digits
    std::span<const std::uint8_t> device_public_key;  // 32-byte Ed25519 key
    std::span<const std::uint8_t> device_seed;        // 32-byte Ed25519 private seed
};

// The three values of an unlocked wallet, viewed in place: its `wallet_id`,
// its device public key and its device key's seed. The view lives no longer
// than `wallet`.
ContactWallet contact_wallet(const UnlockedWallet& wallet);

// The stored, encrypted form of one book. JSON members in this order.
struct Envelope {
    std::uint64_t version = kContactEnvelopeVersion;
    std::string provider;    // provider id that wrapped the key
    std::string revision;    // the book's revision
    std::string wrapped;     // Base64 of protect(CK XOR mask)
    std::string nonce;       // Base64 of the 12-byte AES-GCM nonce
    std::string ciphertext;  // Base64 of the sealed Book JSON and its 16-byte tag

    bool operator==(const Envelope&) const = default;
};

// The scope text: the tag, the wallet id, the lowercase hex of the device
// public key and the server wallet id exactly as given, joined by line feeds
// (none at the end). Unavailable unless the server wallet id is UUID-shaped
// (36 bytes, "-" at 8, 13, 18 and 23, hex digits of either case elsewhere),
// the wallet id is 32 hex digits of either case and the device public key is
// 32 bytes. The letter case of the server wallet id is kept, so the two cases
// of one id are two scopes.
Expected<std::string, ContactError> contact_scope(const ContactWallet& wallet,
                                                  std::string_view server_wallet_id);

// XORs the scope's mask, HMAC-SHA256(device seed, mask tag || scope), into
// `key` in place; applying it twice restores the key. Unavailable, with `key`
// unchanged, when `key` or the device seed is not 32 bytes.
Expected<void, ContactError> mask_contact_key(const ContactWallet& wallet, std::string_view scope,
                                              std::span<std::uint8_t> key);

// The associated data of a sealed book: scope, revision and provider id
// joined by line feeds.
std::string contact_aad(std::string_view scope, std::string_view revision,
                        std::string_view provider_id);

// Seals `book`, whose revision the caller has set, into a new envelope.
// With `stored` (the envelope now on disk for this scope) its book key is
// unwrapped and reused and its `wrapped` text copied unchanged; without, a
// fresh book key is drawn and wrapped. A fresh nonce is drawn for every call.
// Invalid when the book's JSON is longer than 1048576 bytes; Unavailable when
// the book has no revision, `stored` cannot be unwrapped, or the provider or
// the masking fails.
Expected<Envelope, ContactError> encrypt_contact_book(const ProtectionProvider& provider,
                                                      const ContactWallet& wallet,
                                                      std::string_view scope, const Book& book,
                                                      const Envelope* stored, RandomSource& random);

// Opens an envelope. Checks, in this order, each failing with Unavailable:
// version 2; the provider is available; the envelope's provider is the
// provider's id; the revision is 64 hex digits of either case; `wrapped`
// decodes to 1-16384 bytes, `nonce` to 12, `ciphertext` to at most 1048592
// (all strict Base64), so nothing oversized reaches the provider; unprotect
// and unmask the book key; AES-GCM open under the scope's associated data;
// the plaintext reads as a Book; the book's revision equals the envelope's
// byte for byte; the book passes validate_contacts.
Expected<Book, ContactError> decrypt_contact_book(const ProtectionProvider& provider,
                                                  const ContactWallet& wallet,
                                                  std::string_view scope, const Envelope& envelope);

// The compact JSON text of an envelope.
std::string write_envelope_json(const Envelope& envelope);
// Strict reader: exactly the six members (object in any order, or an array
// in declaration order of exactly six values); `version` a non-negative
// integer, the others texts.
Expected<Envelope, json::JsonError> read_envelope(const json::Value& value);
Expected<Envelope, json::JsonError> read_envelope_json(std::span<const std::uint8_t> text);

}  // namespace ombrevale::contacts
