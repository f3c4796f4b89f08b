/*
 * Checks the contact-book rules and the book's JSON text. Small helpers build contact lists where
 * only one field varies. validation_cases gathers labelled lists, each with its expected outcome,
 * and a single test runs validate_contacts over all of them, requiring every refusal to report
 * ContactError::Invalid. The JSON tests pin the exact compact text the writer produces and check
 * that rewriting a read book gives the same text. They also list which object and array forms the
 * book and list readers accept, and which inputs they refuse.
 */
#include "contacts/contact_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/contact_samples.h"
#include "primitives/bytes.h"

namespace ombrevale::contacts {
namespace {

using test::base58_address;
using test::contact_id;
using test::make_contact;
using test::private_address;
using test::sample_contact;
using test::segwit_address;

// A name of `count` copies of one UTF-8 character.
std::string repeated(std::string_view character, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.append(character);
    return out;
}

std::vector<Contact> many_contacts(unsigned count) {
    std::vector<Contact> list;
    // The "500 contacts" case is expected to be valid, and repeated ids or names are refused, so
    // sample_contact must give distinct ids and names for indices 0 to 499.
    for (unsigned i = 0; i < count; ++i) list.push_back(sample_contact(i));
    return list;
}

// One contact with the given name, addresses and network.
std::vector<Contact> one(std::string_view name, std::string_view priv, std::string_view btc_addr,
                         std::string_view network) {
    std::vector<Contact> list;
    list.push_back(make_contact(contact_id(1), name, priv, btc_addr, network));
    return list;
}

std::vector<Contact> with_id(std::string_view id) {
    std::vector<Contact> list;
    // Name, private address and network are fixed valid values, so the id alone decides the
    // outcome.
    list.push_back(make_contact(id, "Ada", private_address(), "", "mainnet"));
    return list;
}

std::vector<Contact> two(std::string_view id_a, std::string_view name_a, std::string_view id_b,
                         std::string_view name_b) {
    std::vector<Contact> list;
    // Both contacts share the same private address, and "ids differing in case" is still expected
    // valid, so a repeated private address is not refused.
    list.push_back(make_contact(id_a, name_a, private_address(), "", "mainnet"));
    list.push_back(make_contact(id_b, name_b, private_address(), "", "mainnet"));
    return list;
}

// label is streamed into each failure message; valid is the expected result of validate_contacts.
struct ValidationCase {
    std::string label;
    std::vector<Contact> contacts;
    bool valid;
};

std::vector<ValidationCase> validation_cases() {
    using btc::Network;
    const std::string priv = private_address();
    // Upper-cases the whole valid Bech32 text; the "private address in capitals" case expects
    // refusal, so only the lower-case form is accepted.
    const std::string upper_priv = [&] {
        std::string text = priv;
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }();
    // A well-formed Bech32m string with a different human-readable part, so only the prefix is
    // wrong. convert_bits regroups the 32 bytes from 8 to 5 bits with padding, giving 52 values
    // (256 / 5 rounds up).
    const std::string other_prefix = [] {
        const auto values = *btc::convert_bits(std::vector<std::uint8_t>(32, 1), 8, 5, true);
        return *btc::bech32_encode(btc::Bech32Encoding::Bech32m, "umbrb", values);
    }();
    // Swaps the last character between 'q' and 'p', both in the Bech32 alphabet, so the text keeps
    // its form and only the checksum fails.
    const std::string broken_checksum =
        priv.substr(0, priv.size() - 1) + (priv.back() == 'q' ? "p" : "q");
    // The same UUID in two letter cases, used to show that ids are compared byte for byte.
    const std::string id_lower = "abcdef01-e89b-42d3-a456-426614174000";
    const std::string id_upper = "ABCDEF01-E89B-42D3-A456-426614174000";

    std::vector<ValidationCase> cases;
    auto add = [&cases](std::string label, std::vector<Contact> contacts, bool valid) {
        cases.push_back({std::move(label), std::move(contacts), valid});
    };

    // Size of the list: checked before any contact.
    add("empty list", {}, true);
    // 500 contacts pass and 501 fail, so the limit is exactly 500.
    add("500 contacts", many_contacts(500), true);
    {
        auto list = many_contacts(501);
        add("501 contacts", std::move(list), false);
    }

    // Identifiers.
    add("uuid in upper case", with_id(id_upper), true);
    // Only the 8-4-4-4-12 hex pattern is checked, not the version or variant digits; the next
    // three cases each break that pattern in one way.
    add("any version and variant digits", with_id("00000000-0000-0000-0000-000000000000"), true);
    add("id of 35 bytes", with_id("abcdef0-e89b-42d3-a456-426614174000"), false);
    add("id with a dash moved", with_id("abcdef01e-89b-42d3-a456-426614174000"), false);
    add("id with a non-hex digit", with_id("abcdeg01-e89b-42d3-a456-426614174000"), false);
    add("ids differing in case", two(id_lower, "Ada", id_upper, "Bob"), true);
    add("repeated id", two(id_lower, "Ada", id_lower, "Bob"), false);

    // Names.
    add("names differing in case", two(contact_id(1), "ada", contact_id(2), "Ada"), true);
    add("repeated name", two(contact_id(1), "Ada", contact_id(2), "Ada"), false);
    add("empty name", one("", priv, "", "mainnet"), false);
    // Leading and trailing space are refused, including U+00A0, while a single inner ASCII space
    // is allowed.
    add("trailing space", one("Ada ", priv, "", "mainnet"), false);
    add("leading no-break space", one("\u00a0Ada", priv, "", "mainnet"), false);
    add("inner space", one("Ada Lovelace", priv, "", "mainnet"), true);
    // Tab, DEL and the C1 control U+0085 are refused; of the bidirectional marks, the override and
    // the isolate are refused, but the right-to-left mark U+200F passes.
    add("tab inside", one("Ada\tL", priv, "", "mainnet"), false);
    add("DEL inside", one("Ada\x7fL", priv, "", "mainnet"), false);
    add("C1 control inside", one("Ada\u0085L", priv, "", "mainnet"), false);
    add("right-to-left override inside", one("Ada\u202eL", priv, "", "mainnet"), false);
    add("first isolate inside", one("Ada\u2068L", priv, "", "mainnet"), false);
    add("right-to-left mark inside", one("Ada\u200fL", priv, "", "mainnet"), true);
    // 80 two-byte characters (160 bytes) pass while 81 ASCII characters fail, so the limit counts
    // characters, not bytes.
    add("80 BMP characters", one(repeated("\u00e9", 80), priv, "", "mainnet"), true);
    add("81 ASCII characters", one(repeated("a", 81), priv, "", "mainnet"), false);
    // 40 astral characters pass and 41 fail, half of the 80 allowed for BMP characters, so each
    // astral character counts as two, as UTF-16 code units would.
    add("40 astral characters", one(repeated("\U0001F600", 40), priv, "", "mainnet"), true);
    add("41 astral characters", one(repeated("\U0001F600", 41), priv, "", "mainnet"), false);
    add("name not UTF-8", one("Ada\xff", priv, "", "mainnet"), false);

    // Private addresses.
    add("bech32 private address",
        one("Ada", private_address(32, btc::Bech32Encoding::Bech32), "", "mainnet"), true);
    // Going by the labels, the length bound lies above 90 characters and at or below 160 bytes.
    add("private address over 90 characters", one("Ada", private_address(60), "", "mainnet"), true);
    add("private address over 160 bytes", one("Ada", private_address(120), "", "mainnet"), false);
    add("private address in capitals", one("Ada", upper_priv, "", "mainnet"), false);
    add("private address with another prefix", one("Ada", other_prefix, "", "mainnet"), false);
    add("private address with a bad checksum", one("Ada", broken_checksum, "", "mainnet"), false);
    // A contact needs at least one of its two addresses.
    add("no address at all", one("Ada", "", "", "mainnet"), false);
    add("address with a symbol", one("Ada", priv + "!", "", "mainnet"), false);

    // Networks and Bitcoin addresses.
    add("mainnet, private address only", one("Ada", priv, "", "mainnet"), true);
    add("mainnet, bitcoin segwit only", one("Ada", "", segwit_address(Network::Mainnet), "mainnet"),
        true);
    add("mainnet, bitcoin base58", one("Ada", priv, base58_address(Network::Mainnet), "mainnet"),
        true);
    add("mainnet, test address", one("Ada", priv, segwit_address(Network::Signet), "mainnet"),
        false);
    // A private address alone is enough only on mainnet; signet and regtest need a Bitcoin
    // address.
    add("signet without bitcoin address", one("Ada", priv, "", "signet"), false);
    add("regtest without bitcoin address", one("Ada", priv, "", "regtest"), false);
    add("signet, test base58", one("Ada", "", base58_address(Network::Signet), "signet"), true);
    add("regtest, test base58", one("Ada", "", base58_address(Network::Regtest), "regtest"), true);
    add("signet, tb segwit", one("Ada", "", segwit_address(Network::Signet), "signet"), true);
    // Regtest refuses a signet "tb" segwit address and needs its own "bcrt" one, while the test
    // base58 forms pass on both test networks.
    add("regtest, tb segwit", one("Ada", "", segwit_address(Network::Signet), "regtest"), false);
    add("regtest, bcrt segwit", one("Ada", "", segwit_address(Network::Regtest), "regtest"), true);
    add("signet, main base58", one("Ada", "", base58_address(Network::Mainnet), "signet"), false);
    // Has the right prefix but is not a decodable address.
    add("signet, not an address", one("Ada", "", "tb1qqqqqqqq", "signet"), false);
    // Network names are matched exactly in lower case, and "testnet" is not among those accepted.
    add("network in capitals", one("Ada", priv, "", "Mainnet"), false);
    add("unknown network", one("Ada", priv, "", "testnet"), false);
    return cases;
}

TEST(ValidateContacts, AppliesEveryRule) {
    for (const ValidationCase& c : validation_cases()) {
        const auto result = validate_contacts(c.contacts);
        // The label tells which of the many cases failed.
        EXPECT_EQ(result.has_value(), c.valid) << c.label;
        if (!result) {
            EXPECT_EQ(result.error(), ContactError::Invalid) << c.label;
        }
    }
}

TEST(ContactErrorText, IsTheAnswerText) {
    EXPECT_EQ(contact_error_text(ContactError::Unavailable), "unavailable");
    EXPECT_EQ(contact_error_text(ContactError::Conflict), "conflict");
    EXPECT_EQ(contact_error_text(ContactError::Invalid), "invalid");
}

// ---- JSON -------------------------------------------------------------------

TEST(BookJson, EmptyBookText) {
    // An empty book still writes both members, with revision as null.
    EXPECT_EQ(write_book_json(Book{}).view(), R"({"contacts":[],"revision":null})");
}

// Members are written in a fixed order with no whitespace; only the quote and the backslash are
// escaped, while U+200F and '/' are written as they are.
TEST(BookJson, WritesCompactlyInDeclarationOrderWithStandardEscaping) {
    Book book;
    book.contacts.push_back(make_contact("id", "A \"q\" \\ \u200f/", "p", "", "mainnet"));
    book.revision = SecureString("ab");
    EXPECT_EQ(write_book_json(book).view(),
              "{\"contacts\":[{\"id\":\"id\",\"name\":\"A \\\"q\\\" \\\\ \u200f/\","
              "\"privateAddress\":\"p\",\"bitcoinAddress\":\"\",\"network\":\"mainnet\"}],"
              "\"revision\":\"ab\"}");
}

TEST(BookJson, ReadsWhatItWrites) {
    Book book;
    book.contacts = many_contacts(3);
    book.revision = SecureString(std::string(64, 'e'));
    const SecureString text = write_book_json(book);
    const auto read = read_book_json(text.bytes());
    ASSERT_TRUE(read);
    // Text is compared because rewriting a read book must reproduce the original bytes.
    EXPECT_EQ(write_book_json(*read).view(), text.view());
}

// The object form may list members in any order and may omit revision or give it as null. The
// array form is [contacts, revision], where each contact is an object or a five-element array in
// writing order, and whitespace around the text is allowed.
TEST(BookJson, ReaderAcceptsItsForms) {
    const std::string contact =
        R"({"network":"mainnet","bitcoinAddress":"","privateAddress":"p","name":"n","id":"i"})";
    const std::string contact_array = R"(["i","n","p","","mainnet"])";
    struct Case {
        std::string text;
        bool has_revision;
    };
    const Case cases[] = {
        {R"({"contacts":[)" + contact + R"(],"revision":"r"})", true},
        {R"({"revision":null,"contacts":[)" + contact + "]}", false},
        {R"({"contacts":[)" + contact + "]}", false},
        {R"( [[)" + contact_array + R"(],"r"] )", true},
        {R"([[)" + contact + R"(],null])", false},
    };
    for (const Case& c : cases) {
        const auto book = read_book_json(bytes_of(c.text));
        ASSERT_TRUE(book) << c.text;
        ASSERT_EQ(book->contacts.size(), 1u);
        EXPECT_EQ(book->contacts[0].id.view(), "i");
        EXPECT_EQ(book->contacts[0].private_address.view(), "p");
        EXPECT_EQ(book->contacts[0].network.view(), "mainnet");
        EXPECT_EQ(book->revision.has_value(), c.has_revision) << c.text;
    }
}

// Refused: a missing contacts member, unknown or repeated members, a revision that is neither
// string nor null, contacts that are not an array, top-level arrays of length other than two,
// contacts with extra, null, missing or repeated members, contact arrays of four or six elements,
// trailing text, null and empty input.
TEST(BookJson, ReaderRefusesEverythingElse) {
    const std::string contact =
        R"({"id":"i","name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet"})";
    const std::string refused[] = {
        R"({"revision":null})",
        R"({"contacts":[],"revision":null,"extra":1})",
        R"({"contacts":[],"contacts":[]})",
        R"({"contacts":[],"revision":5})",
        R"({"contacts":{}})",
        R"([[]])",
        R"([[],null,null])",
        R"({"contacts":[{"id":"i","name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet","x":""}]})",
        R"({"contacts":[{"id":"i","name":"n","privateAddress":"p","bitcoinAddress":null,"network":"mainnet"}]})",
        R"({"contacts":[{"id":"i","name":"n","privateAddress":"p","network":"mainnet"}]})",
        R"({"contacts":[{"id":"i","id":"i","name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet"}]})",
        R"({"contacts":[["i","n","p",""]]})",
        R"({"contacts":[["i","n","p","","mainnet",""]]})",
        R"({"contacts":[)" + contact + R"(]} x)",
        "null",
        "",
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(read_book_json(bytes_of(text))) << text;
    }
}

TEST(ContactListJson, ReadsAnArrayWithSurroundingWhitespaceOnly) {
    const std::string contact =
        R"({"id":"i","name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet"})";
    // A bare array with whitespace around it is read as a list of contacts.
    const auto list = read_contact_list_json(" \n[" + contact + "," + contact + "]\t ");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(read_contact_list_json("[]"));

    // Text after the array (here a comma), a lone contact, and a book object are all refused.
    EXPECT_FALSE(read_contact_list_json("[" + contact + "] ,"));
    EXPECT_FALSE(read_contact_list_json(contact));
    EXPECT_FALSE(read_contact_list_json(R"({"contacts":[]})"));
    // One bad contact refuses the whole list.
    EXPECT_FALSE(read_contact_list_json(
        "[" + contact +
        R"(,{"id":"i","name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet","extra":""}])"));
    EXPECT_FALSE(read_contact_list_json(
        "[" + contact +
        R"(,{"id":1,"name":"n","privateAddress":"p","bitcoinAddress":"","network":"mainnet"}])"));
}

}  // namespace
}  // namespace ombrevale::contacts
