/*
 * Checks how TransactionIntent and BitcoinWithdrawalIntent are read from a parsed JSON value, in
 * both the keyed object form and the positional array form. Each test starts from a valid record
 * held as ordered name and raw-text pairs. It edits single members with `with`, renders the record
 * with as_object or as_array, parses the text with json::parse and hands the value to the type's
 * deserialize. The *_error helpers expect that read to fail and return its message. The tests pin
 * down each member's type and range rule, optional and repeated members, which problem is reported
 * first, the array length checks and the exact wording of the messages.
 */
#include "bitcoin/signing_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "primitives/json/reader.h"

namespace ombrevale::btc {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Members of an intent as raw JSON texts, in table order.
using Members = std::vector<std::pair<std::string, std::string>>;

Members transaction_members() {
    return {
        {"protocol_version", "1"},
        {"network", R"("ombrevale-test")"},
        {"sender_wallet_id", R"("wallet-7f3a")"},
        {"recipient", R"("umbra1qexample")"},
        {"amount_sats", R"("1000")"},
        {"fee_bps", "25"},
        {"service_fee_sats", R"("25")"},
        {"fee_rate_gbp_minor_per_btc", R"("5234100")"},
        {"fee_exemption_revision", R"("3")"},
        {"fee_exempt", "false"},
        {"tier_id", R"("standard")"},
        {"completion_delay_seconds", "86400"},
        {"timing_text", R"("Within 24 hours")"},
        {"internal_fee_enabled", "true"},
        {"fee_policy_version", R"("3")"},
        {"payment_intent_id", R"("pi_0192")"},
        {"nonce", R"("n-5a\u000a1c")"},
        {"issued_at", R"("2026-03-01T10:00:00Z")"},
        {"expires_at", R"("2026-03-01T10:10:00Z")"},
    };
}

// The seventeen members of a valid BitcoinWithdrawalIntent; their order is the positional order
// the 17-element array form must follow.
Members withdrawal_members() {
    return {
        {"protocol_version", "1"},
        {"network", R"("ombrevale-signet")"},
        {"sender_wallet_id", R"("wallet-7f3a")"},
        {"recipient", R"("tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez")"},
        {"amount_sats", R"("250000")"},
        {"fee_bps", "50"},
        {"payment_intent_id", R"("pi_0193")"},
        {"nonce", R"("n-77e0")"},
        {"issued_at", R"("2026-03-01T10:00:00Z")"},
        {"expires_at", R"("2026-03-01T10:10:00Z")"},
        {"quote_id", R"("q-31")"},
        {"tier_id", R"("express")"},
        {"policy_version", R"("4")"},
        {"service_fee_sats", R"("1250")"},
        {"network_fee_sats", R"("420")"},
        {"service_fee_cap_gbp_minor", R"("500")"},
        {"fee_rate_gbp_minor_per_btc", R"("5234100")"},
    };
}

// The value that both forms of transaction_members() must read to; it is compared with operator==,
// so any member left unset or read differently fails the comparison.
TransactionIntent expected_transaction() {
    TransactionIntent t;
    t.protocol_version = 1;
    t.network = "ombrevale-test";
    t.sender_wallet_id = "wallet-7f3a";
    t.recipient = "umbra1qexample";
    t.amount_sats = "1000";
    t.fee_bps = 25;
    t.service_fee_sats = "25";
    t.fee_rate_gbp_minor_per_btc = "5234100";
    t.fee_exemption_revision = "3";
    t.fee_exempt = false;
    t.tier_id = "standard";
    t.completion_delay_seconds = 86400;
    t.timing_text = "Within 24 hours";
    t.internal_fee_enabled = true;
    t.fee_policy_version = "3";
    t.payment_intent_id = "pi_0192";
    t.nonce = "n-5a\n1c";  // escapes decoded, nothing refused by the reader
    t.issued_at = "2026-03-01T10:00:00Z";
    t.expires_at = "2026-03-01T10:10:00Z";
    return t;
}

// Replaces (or, when absent, appends) a member; an empty raw text removes it.
Members with(Members members, const std::string& name, const std::string& raw) {
    // Only the first member with the name is touched; returning straight after erase keeps the
    // loop from advancing an invalidated iterator.
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->first == name) {
            if (raw.empty()) {
                members.erase(it);
            } else {
                it->second = raw;
            }
            return members;
        }
    }
    // An empty raw text for a name that is absent changes nothing, so removing a missing member is
    // harmless.
    if (!raw.empty()) members.emplace_back(name, raw);
    return members;
}

// Joins members as "key":raw with no escaping or checking, so a test can write any JSON, including
// repeated or case-varied names; {{"a","1"},{"b","true"}} gives {"a":1,"b":true}.
std::string as_object(const Members& members) {
    std::string out = "{";
    for (const auto& [key, raw] : members) {
        // out is still just "{" before the first member, so the comma goes before every member but
        // the first.
        if (out.size() > 1) out += ",";
        out += "\"" + key + "\":" + raw;
    }
    return out + "}";
}

// Names are ignored: the first count raw values are written by position, null fills positions past
// the list's end, and members beyond count are dropped; three members with count 5 give
// [v0,v1,v2,null,null].
std::string as_array(const Members& members, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ",";
        out += i < members.size() ? members[i].second : std::string("null");
    }
    return out + "]";
}

// A text that fails to parse is recorded as a test failure, and a default json::Value is returned
// so the deserializer still runs and reports its own error.
json::Value parse(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : json::Value();
}

Expected<TransactionIntent, json::JsonError> read_transaction(const std::string& text) {
    return TransactionIntent::deserialize(parse(text));
}

Expected<BitcoinWithdrawalIntent, json::JsonError> read_withdrawal(const std::string& text) {
    return BitcoinWithdrawalIntent::deserialize(parse(text));
}

// A read that unexpectedly succeeds is recorded and yields an empty string, so the caller's
// StartsWith matcher fails visibly instead of error() being taken from a value.
std::string transaction_error(const std::string& text) {
    const auto read = read_transaction(text);
    EXPECT_FALSE(read.has_value()) << text;
    return read ? std::string() : read.error().message;
}

std::string withdrawal_error(const std::string& text) {
    const auto read = read_withdrawal(text);
    EXPECT_FALSE(read.has_value()) << text;
    return read ? std::string() : read.error().message;
}

TEST(TransactionIntentReader, ReadsTheObjectAndArrayForms) {
    const auto object = read_transaction(as_object(transaction_members()));
    // The streamed message is evaluated only when the assertion fails, so error() is read only for
    // a failed read.
    ASSERT_TRUE(object.has_value()) << object.error().message;
    EXPECT_EQ(*object, expected_transaction());
    // The array has exactly 19 elements holding the same raw values as the object, so both forms
    // must give the same intent.
    const auto array = read_transaction(as_array(transaction_members(), 19));
    ASSERT_TRUE(array.has_value()) << array.error().message;
    EXPECT_EQ(*array, expected_transaction());
}

// The two exemption members may each be absent, null or present on their own, and absent and null
// must read the same.
TEST(TransactionIntentReader, TheExemptionMembersAreOptional) {
    Members members =
        with(with(transaction_members(), "fee_exemption_revision", ""), "fee_exempt", "");
    const auto absent = read_transaction(as_object(members));
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->fee_exemption_revision.has_value());
    EXPECT_FALSE(absent->fee_exempt.has_value());

    const auto null = read_transaction(as_object(
        with(with(transaction_members(), "fee_exemption_revision", "null"), "fee_exempt", "null")));
    ASSERT_TRUE(null.has_value());
    EXPECT_EQ(*null, *absent);

    const auto one = read_transaction(as_object(with(members, "fee_exempt", "true")));
    ASSERT_TRUE(one.has_value());  // the intent text refuses it later
    EXPECT_EQ(one->fee_exempt, true);
    EXPECT_FALSE(one->fee_exemption_revision.has_value());

    // In the array form none is written as null.
    const auto array_nulls = read_transaction(as_array(
        with(with(transaction_members(), "fee_exemption_revision", "null"), "fee_exempt", "null"),
        19));
    // Nulls in the two optional positions of the array read the same as the absent members of the
    // object form.
    ASSERT_TRUE(array_nulls.has_value());
    EXPECT_EQ(*array_nulls, *absent);
}

// One member override and the message its read must start with.
struct ValueCase {
    const char* member;
    const char* raw;
    const char* message;  // empty: the record reads
};

// Each case changes one member of the valid record, so any error comes from that member alone.
// Unsigned members take exactly their type's range: u8 up to 255, u16 up to 65535, u32 up to
// 4294967295. 18446744073709551616 is past 64 bits, so it reaches the deserializer as a floating
// point and fails as a type error, not a range error. 1e0 is a floating point although it equals
// 1. Unknown names such as extra and Network are ignored.
TEST(TransactionIntentReader, ReadsEachValueByItsRule) {
    const ValueCase cases[] = {
        {"amount_sats", "1000", "invalid type: integer `1000`, expected a string"},
        {"amount_sats", R"("")", ""},
        {"protocol_version", "256", "invalid value: integer `256`, expected u8"},
        {"protocol_version", "2", ""},
        {"protocol_version", "1.0", "invalid type: floating point `1.0`, expected u8"},
        {"protocol_version", "1e0", "invalid type: floating point `1.0`, expected u8"},
        {"protocol_version", R"("1")", "invalid type: string \"1\", expected u8"},
        {"protocol_version", "-1", "invalid value: integer `-1`, expected u8"},
        {"fee_bps", "65535", ""},
        {"fee_bps", "65536", "invalid value: integer `65536`, expected u16"},
        {"fee_bps", "-1", "invalid value: integer `-1`, expected u16"},
        {"fee_bps", "18446744073709551616",
         "invalid type: floating point `1.8446744073709552e19`, expected u16"},
        {"completion_delay_seconds", "4294967295", ""},
        {"completion_delay_seconds", "4294967296",
         "invalid value: integer `4294967296`, expected u32"},
        {"internal_fee_enabled", "null", "invalid type: null, expected a boolean"},
        {"internal_fee_enabled", R"("true")", "invalid type: string \"true\", expected a boolean"},
        {"internal_fee_enabled", "1", "invalid type: integer `1`, expected a boolean"},
        {"fee_exempt", R"("false")", "invalid type: string \"false\", expected a boolean"},
        {"fee_exemption_revision", "3", "invalid type: integer `3`, expected a string"},
        {"nonce", "[]", "invalid type: sequence, expected a string"},
        {"recipient", "{}", "invalid type: map, expected a string"},
        {"extra", "[1,{\"a\":null}]", ""},
        {"Network", R"("ombrevale-test")", ""},
    };
    for (const auto& c : cases) {
        const std::string text = as_object(with(transaction_members(), c.member, c.raw));
        const auto read = read_transaction(text);
        // An empty message marks a case that must read.
        if (*c.message == '\0') {
            EXPECT_TRUE(read.has_value()) << text << ": " << read.error().message;
        } else {
            // ASSERT stops the loop on an unexpected success, so error() is never called on a
            // value.
            ASSERT_FALSE(read.has_value()) << text;
            EXPECT_THAT(read.error().message, StartsWith(c.message)) << text;
        }
    }
}

// A missing member is reported only after every present member has been read, so a bad present
// member is reported first, as the last case shows.
TEST(TransactionIntentReader, RefusesMissingMembersAfterReadingThePresentOnes) {
    EXPECT_THAT(
        transaction_error(as_object(with(transaction_members(), "internal_fee_enabled", ""))),
        StartsWith("missing field `internal_fee_enabled`"));
    // A member differing in letter case is another member.
    EXPECT_THAT(transaction_error(as_object(
                    with(with(transaction_members(), "network", ""), "Network", "\"x\""))),
                StartsWith("missing field `network`"));
    // Required members are looked for in declaration order.
    EXPECT_THAT(
        transaction_error(as_object(with(with(transaction_members(), "tier_id", ""), "nonce", ""))),
        StartsWith("missing field `tier_id`"));
    // The bad amount is reported before the missing tier.
    EXPECT_THAT(transaction_error(as_object(
                    with(with(transaction_members(), "tier_id", ""), "amount_sats", "1000"))),
                StartsWith("invalid type: integer `1000`, expected a string"));
}

// The reader looks members up by the type's own declaration order, not the document's order. For a
// repeated name only the last occurrence counts.
TEST(TransactionIntentReader, VisitsMembersByNameAndKeepsTheLastRepeat) {
    // Document order puts the bad tier first; name order reads amount_sats first.
    Members members = with(with(transaction_members(), "tier_id", ""), "amount_sats", "");
    // Inserted at the front, so in document order the integer tier comes before the integer amount
    // appended below.
    members.insert(members.begin(), {"tier_id", "7"});
    members.emplace_back("amount_sats", "8");
    EXPECT_THAT(transaction_error(as_object(members)),
                StartsWith("invalid type: integer `8`, expected a string"));

    // Earlier occurrences are not even read.
    Members repeated = transaction_members();
    // The earlier nonce is false, a non-string, which would fail the read if it were looked at.
    repeated.insert(repeated.begin(), {"nonce", "false"});
    repeated.emplace_back("nonce", R"("last")");
    const auto read = read_transaction(as_object(repeated));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(read->nonce, "last");
}

// For a short array the reported length counts the two optional positions as present. With 8
// elements, positions 0 to 7 are read and the optional 8 and 9 are passed over. The next required
// one, index 10, is then missing, so the message says length 10. With 18 or fewer real elements
// past that point, the actual length is reported.
TEST(TransactionIntentReader, ChecksTheArrayLength) {
    const Members members = transaction_members();
    const struct {
        std::size_t elements;
        std::string message;
    } cases[] = {
        {0, "invalid length 0, expected struct TransactionIntent with 19 elements"},
        {5, "invalid length 5, expected struct TransactionIntent with 19 elements"},
        // The optional positions 9 and 10 are passed over.
        {8, "invalid length 10, expected struct TransactionIntent with 19 elements"},
        {9, "invalid length 10, expected struct TransactionIntent with 19 elements"},
        {10, "invalid length 10, expected struct TransactionIntent with 19 elements"},
        {18, "invalid length 18, expected struct TransactionIntent with 19 elements"},
        {20, "invalid length 20, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(transaction_error(as_array(members, c.elements)), StartsWith(c.message))
            << c.elements;
    }
    // A bad element is reported before the array's length.
    std::string bad_first = as_array(members, 20);
    // as_array output starts "[1,", so replacing the character at index 1 turns the first element
    // into the string "1". The u8 type error then wins over the 20-element length error.
    bad_first.replace(1, 1, "\"1\"");
    EXPECT_THAT(transaction_error(bad_first),
                StartsWith("invalid type: string \"1\", expected u8"));
}

// A string, number, boolean or null is neither an object nor an array, and each type's message
// names the struct it expected.
TEST(TransactionIntentReader, RefusesOtherKinds) {
    for (const char* text : {R"("intent")", "19", "true", "null"}) {
        EXPECT_THAT(transaction_error(text), HasSubstr(", expected struct TransactionIntent"))
            << text;
        EXPECT_THAT(withdrawal_error(text), HasSubstr(", expected struct BitcoinWithdrawalIntent"))
            << text;
    }
    EXPECT_THAT(transaction_error("null"),
                StartsWith("invalid type: null, expected struct TransactionIntent"));
}

// The withdrawal type follows the same rules with 17 array elements: object and array must give
// equal intents, fee_bps is a u16, network_fee_sats is a string, and quote_id is required.
TEST(BitcoinWithdrawalIntentReader, ReadsBothFormsAndItsErrors) {
    const auto object = read_withdrawal(as_object(withdrawal_members()));
    ASSERT_TRUE(object.has_value()) << object.error().message;
    EXPECT_EQ(object->recipient, "tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez");
    EXPECT_EQ(object->fee_bps, 50);
    EXPECT_EQ(object->fee_rate_gbp_minor_per_btc, "5234100");
    const auto array = read_withdrawal(as_array(withdrawal_members(), 17));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(*array, *object);

    // The Expected result converts to bool, so a successful read passes EXPECT_TRUE.
    EXPECT_TRUE(read_withdrawal(as_object(with(withdrawal_members(), "fee_bps", "65535"))));
    EXPECT_THAT(withdrawal_error(as_object(with(withdrawal_members(), "fee_bps", "65536"))),
                StartsWith("invalid value: integer `65536`, expected u16"));
    EXPECT_THAT(withdrawal_error(as_object(with(withdrawal_members(), "quote_id", ""))),
                StartsWith("missing field `quote_id`"));
    EXPECT_THAT(withdrawal_error(as_object(with(withdrawal_members(), "network_fee_sats", "420"))),
                StartsWith("invalid type: integer `420`, expected a string"));
    EXPECT_THAT(withdrawal_error(as_array(withdrawal_members(), 16)),
                StartsWith("invalid length 16, expected struct BitcoinWithdrawalIntent with 17 "
                           "elements"));
    EXPECT_THAT(withdrawal_error(as_array(withdrawal_members(), 18)),
                StartsWith("invalid length 18, expected fewer elements in array"));
    EXPECT_THAT(withdrawal_error("[]"),
                StartsWith("invalid length 0, expected struct BitcoinWithdrawalIntent with 17 "
                           "elements"));
}

}  // namespace
}  // namespace ombrevale::btc
