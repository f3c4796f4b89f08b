/*
 * Checks and converts the contact book, whose contacts each hold an id, a display name, a private
 * transfer address, a Bitcoin address and a network word. validate_contacts enforces the book's
 * rules: a contact count limit, unique UUID-shaped ids, and unique names that are valid UTF-8
 * without surrounding whitespace or forbidden controls. It also requires alphanumeric addresses
 * within a length bound, at least one address per contact, a lowercase "umbra" bech32 private
 * address, and a Bitcoin address that fits the network. The JSON readers refuse unknown and
 * repeated names and do not call validate_contacts themselves. The writer emits fixed member names
 * and a null revision when none is set.
 */
#include "contacts/contact_book.h"

#include <limits>
#include <string>
#include <unordered_set>

#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bech32.h"
#include "primitives/bitcoin/network.h"
#include "primitives/encoding/hex.h"
#include "primitives/encoding/utf8.h"
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/writer.h"

namespace ombrevale::contacts {
namespace {

using json::JsonError;
using json::Value;

// Compared exactly against the decoded human-readable part, so any other prefix is refused even
// with a valid checksum.
constexpr std::string_view kPrivateAddressHrp = "umbra";

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Controls and the bidirectional embedding, override and isolate controls:
// they would let a name look like another one on screen.
bool is_forbidden_in_name(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool is_valid_name(std::string_view name) {
    if (name.empty() || !encoding::is_valid_utf8(name)) return false;
    // A trim that changes the length means leading or trailing whitespace: "Ann " is refused.
    if (encoding::utf8_trim(name).size() != name.size()) return false;
    std::size_t utf16_units = 0;
    for (std::string_view rest = name; !rest.empty();) {
        const auto scalar = encoding::utf8_decode_next(rest);
        if (!scalar || is_forbidden_in_name(scalar->value)) return false;
        // Counts UTF-16 code units: U+00E9 counts 1, but U+1F600 needs a surrogate pair and counts
        // 2.
        utf16_units += scalar->value >= 0x10000 ? 2 : 1;
        rest.remove_prefix(scalar->length);
    }
    return utf16_units <= kMaxNameUtf16Units;
}

bool is_address_shaped(std::string_view address) {
    // An empty address passes here; whether emptiness is allowed is decided in validate_contacts
    // and network_accepts.
    if (address.size() > kMaxAddressBytes) return false;
    for (char c : address) {
        if (!is_ascii_alnum(c)) return false;
    }
    return true;
}

// The wallet service's transfer addresses carry arbitrary data and may be
// longer than BIP173's 90 characters, so only the checksum, the prefix and
// the letter case are checked.
bool is_private_address(std::string_view address) {
    const auto decoded = btc::bech32_decode(address, std::numeric_limits<std::size_t>::max());
    if (!decoded || decoded->hrp != kPrivateAddressHrp) return false;
    // Any uppercase letter is refused, so only lowercase addresses are accepted even when the
    // checksum decodes.
    for (char c : address) {
        if (c >= 'A' && c <= 'Z') return false;
    }
    return true;
}

bool is_bitcoin_address_on(std::string_view address, btc::Network network) {
    return btc::parse_address(address, network).has_value();
}

bool network_accepts(std::string_view network, std::string_view bitcoin_address) {
    // Only mainnet lets the Bitcoin address be empty. A "signet" or "regtest" contact must carry a
    // Bitcoin address of that network, and any other word is refused.
    if (network == "mainnet") {
        return bitcoin_address.empty() ||
               is_bitcoin_address_on(bitcoin_address, btc::Network::Mainnet);
    }
    if (network == "signet") {
        return !bitcoin_address.empty() &&
               is_bitcoin_address_on(bitcoin_address, btc::Network::Signet);
    }
    if (network == "regtest") {
        return !bitcoin_address.empty() &&
               is_bitcoin_address_on(bitcoin_address, btc::Network::Regtest);
    }
    return false;
}

// ---- JSON -----------------------------------------------------------------

json::RecordPolicy strict_record(std::string_view name) {
    // Tightens the stored-record policy: an unknown or repeated member name becomes an error
    // instead of being skipped.
    json::RecordPolicy policy = json::stored_record(name);
    policy.unknown = json::RecordPolicy::Unknown::Refuse;
    policy.repeated = json::RecordPolicy::Repeated::Refuse;
    return policy;
}

Expected<std::vector<Contact>, JsonError> read_contact_seq(const Value& value) {
    std::vector<Contact> contacts;
    OV_TRY_VOID(
        json::read_seq(value, [&contacts](const Value& element) -> Expected<void, JsonError> {
            OV_TRY(auto contact, read_contact(element));
            contacts.push_back(std::move(contact));
            return {};
        }));
    return contacts;
}

}  // namespace

std::string_view contact_error_text(ContactError error) {
    switch (error) {
        case ContactError::Unavailable:
            return "unavailable";
        case ContactError::Conflict:
            return "conflict";
        case ContactError::Invalid:
            return "invalid";
    }
    // Reached only for a value outside the three enumerators, which is reported as "unavailable".
    return "unavailable";
}

bool is_uuid_shaped(std::string_view text) {
    // 8-4-4-4-12 layout: dashes at 8, 13, 18 and 23, hex digits of either case elsewhere; version
    // and variant digits are not checked.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash_position = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_position ? text[i] != '-' : !encoding::is_hex_digit(text[i])) return false;
    }
    return true;
}

Expected<void, ContactError> validate_contacts(std::span<const Contact> contacts) {
    // Every failure gives the same Invalid value, without saying which contact or rule failed.
    const auto invalid = unexpected(ContactError::Invalid);
    if (contacts.size() > kMaxContacts) return invalid;
    // Views into the contacts themselves: no copy of a name outlives the call.
    std::unordered_set<std::string_view> ids;
    std::unordered_set<std::string_view> names;
    ids.reserve(contacts.size());
    names.reserve(contacts.size());
    for (const Contact& contact : contacts) {
        // Sets compare bytes, so ids differing only in hex letter case count as distinct, as do
        // names "Ann" and "ann".
        if (!is_uuid_shaped(contact.id) || !ids.insert(contact.id.view()).second) return invalid;
        if (!is_valid_name(contact.name) || !names.insert(contact.name.view()).second) {
            return invalid;
        }
        if (!is_address_shaped(contact.private_address) ||
            !is_address_shaped(contact.bitcoin_address)) {
            return invalid;
        }
        // A contact needs at least one address: both empty is refused.
        if (contact.private_address.empty()) {
            if (contact.bitcoin_address.empty()) return invalid;
        } else if (!is_private_address(contact.private_address)) {
            return invalid;
        }
        // Runs even for a contact with only a private address, so such a contact is accepted only
        // on mainnet.
        if (!network_accepts(contact.network, contact.bitcoin_address)) return invalid;
    }
    return {};
}

void write_contact(json::Writer& writer, const Contact& contact) {
    writer.begin_object();
    writer.key("id").string(contact.id);
    writer.key("name").string(contact.name);
    writer.key("privateAddress").string(contact.private_address);
    writer.key("bitcoinAddress").string(contact.bitcoin_address);
    writer.key("network").string(contact.network);
    writer.end_object();
}

SecureString write_book_json(const Book& book) {
    SecureString out;
    json::Writer writer(out);
    writer.begin_object();
    writer.key("contacts").begin_array();
    for (const Contact& contact : book.contacts) write_contact(writer, contact);
    writer.end_array();
    writer.key("revision");
    // No revision is written as JSON null, which read_book's defaulted `revision` reads back.
    if (book.revision) {
        writer.string(*book.revision);
    } else {
        writer.null();
    }
    writer.end_object();
    return out;
}

Expected<Contact, JsonError> read_contact(const Value& value) {
    Contact contact;
    OV_TRY_VOID(json::read_record(
        value, strict_record("Contact"),
        {
            {"id", json::kRequired, json::into(contact.id)},
            {"name", json::kRequired, json::into(contact.name)},
            {"privateAddress", json::kRequired, json::into(contact.private_address)},
            {"bitcoinAddress", json::kRequired, json::into(contact.bitcoin_address)},
            {"network", json::kRequired, json::into(contact.network)},
        }));
    return contact;
}

Expected<Book, JsonError> read_book(const Value& value) {
    // `revision` may be left out of the object, but the array form always
    // holds both values.
    if (value.is_array() && value.elements().size() < 2) {
        return unexpected(json::invalid_length(value.elements().size(),
                                               "struct Book with 2 elements", value.end()));
    }
    Book book;
    OV_TRY_VOID(json::read_record(
        value, strict_record("Book"),
        {
            {"contacts", json::kRequired, json::into(book.contacts, read_contact_seq)},
            {"revision", json::kDefaulted, json::into(book.revision)},
        }));
    return book;
}

Expected<Book, JsonError> read_book_json(std::span<const std::uint8_t> text) {
    // A parse error is returned unchanged before any record is read.
    OV_TRY(const Value value, json::parse(text));
    return read_book(value);
}

Expected<std::vector<Contact>, JsonError> read_contact_list_json(std::string_view text) {
    OV_TRY(const Value value, json::parse(text));
    return read_contact_seq(value);
}

}  // namespace ombrevale::contacts
