// The contact book's records as they cross the command interface and as they
// are stored inside the encrypted file, and the one rule set every list
// passes before it is written and again whenever it is read back.
//
// A contact is personal data: every text of a Contact and a Book lives in
// wiping storage, and so does every JSON text made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::contacts {

// Limits of the contact book.
inline constexpr std::size_t kMaxContacts = 500;
inline constexpr std::size_t kMaxNameUtf16Units = 80;
inline constexpr std::size_t kMaxAddressBytes = 160;
// Of the write command's `contacts` text, and of a whole Book's JSON text.
inline constexpr std::size_t kMaxContactsTextBytes = 1048576;
inline constexpr std::size_t kMaxBookJsonBytes = 1048576;

// The contact book's three answers besides a book. Callers hand the texts of
// contact_error_text to the web interface unchanged.
enum class ContactError : std::uint8_t {
    Unavailable,  // cannot be read or written now (scope, provider, file, stored book)
    Conflict,     // lock file held elsewhere, or not the revision the caller expected
    Invalid,      // the submitted contacts or expected revision break the rules
};

// "unavailable", "conflict" or "invalid".
std::string_view contact_error_text(ContactError error);

// True for the shape of a UUID in either letter case: 36 bytes, "-" at
// positions 8, 13, 18 and 23, a hex digit everywhere else (any version and
// variant digits).
[[nodiscard]] bool is_uuid_shaped(std::string_view text);

// One entry of the book. JSON names in order: id, name, privateAddress,
// bitcoinAddress, network. An absent address is "", never null.
struct Contact {
    SecureString id;
    SecureString name;
    SecureString private_address;
    SecureString bitcoin_address;
    SecureString network;
};

// The whole list of one wallet scope, in the order the web interface gave it
// (never sorted, merged or deduplicated here). `revision` is 64 lowercase hex
// digits once a book is stored, none for a book never written.
struct Book {
    std::vector<Contact> contacts;
    std::optional<SecureString> revision;
};

// Checks the list against every rule of the book: at most 500 contacts;
// per contact a UUID-shaped id (36 bytes, "-" at 8, 13, 18, 23, hex digits of
// either case elsewhere) unique byte for byte; a name that is valid UTF-8,
// not empty, not padded with Unicode White_Space, at most 80 UTF-16 code
// units, free of C0/C1 controls and of U+202A-U+202E and U+2066-U+2069, and
// unique byte for byte; addresses of at most 160 ASCII letters and digits; a
// non-empty private address that is lower-case bech32 or bech32m (no length
// limit beyond the 160 bytes) with the human-readable part "umbra"; at least
// one address; and a network "mainnet" (Bitcoin address optional, main
// network), "signet" or "regtest" (Bitcoin address required, valid for that
// network). The first failure answers Invalid, whatever rule or contact it
// was; nothing else is ever returned as an error.
Expected<void, ContactError> validate_contacts(std::span<const Contact> contacts);

// Writes one contact as a compact JSON object, members in declaration order.
void write_contact(json::Writer& writer, const Contact& contact);
// The compact JSON text of a book: {"contacts":[...],"revision":...} with
// `revision` null when none.
SecureString write_book_json(const Book& book);

// Strict readers. A record is an object with exactly its members (any order;
// unknown, repeated, missing members and wrong types refused) or an array of
// its member values in declaration order of exactly its length. In a Book,
// `revision` is a text or null and may be absent from the object form.
Expected<Contact, json::JsonError> read_contact(const json::Value& value);
Expected<Book, json::JsonError> read_book(const json::Value& value);

// The decrypted plaintext of a stored book to a Book: one JSON value,
// whitespace around it allowed.
Expected<Book, json::JsonError> read_book_json(std::span<const std::uint8_t> text);

// The write command's `contacts` argument: a JSON array of Contact records,
// whitespace around it allowed, nothing after it.
Expected<std::vector<Contact>, json::JsonError> read_contact_list_json(std::string_view text);

}  // namespace ombrevale::contacts
