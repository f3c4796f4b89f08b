/*
 * Tests the approval payload and envelope readers, the output-role checks and the JSON rebuilders.
 * PayloadParts holds one good payload as named raw JSON fragments and renders it as an object or
 * as a positional array; each test edits, reorders, drops or repeats members before read_payload
 * parses the bytes, and expected_record is the record both forms must yield. The tests match
 * fragments of the reader's error messages, so changed wording there fails them.
 */
#include "bitcoin/approval.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {
namespace {

// The members of one payload in declaration order, as object members and as
// array elements, so tests can reorder, drop or repeat them.
struct PayloadParts {
    // This order is also the array form's position order: change is ninth (index 8), which tests
    // erase by index, and the nonce is last.
    std::vector<std::pair<std::string, std::string>> members = {
        {"approvalVersion", "1"},
        {"approvalId", R"("appr-1")"},
        {"walletId", R"("srv-w")"},
        {"network", R"("signet")"},
        {"expiresAt", "1800000300"},
        {"psbtSha256", R"("ab")"},
        {"inputs",
         R"([{"txid":"00ff","vout":1,"amountSats":5000,"scriptPubkey":"0014aa","path":"m/84'/1'/0'/0/0"}])"},
        {"outputs",
         R"([{"role":"recipient","address":"tb1qxyz","amountSats":3000},["service_fee","2Nabc",500]])"},
        {"change",
         R"({"address":"tb1qchg","amountSats":1000,"path":"m/84'/1'/0'/1/0","scriptPubkey":"0014BB"})"},
        {"minerFeeSats", "500"},
        {"policyVersion", "7"},
        {"maximum", "0"},
        {"nonce", R"("")"},
    };

    // Returns the first member of that name for editing and throws std::out_of_range for an
    // unknown name, so a misspelt member in a case table fails instead of editing nothing; with a
    // duplicate name only the first is reachable.
    std::string& operator[](std::string_view name) {
        for (auto& [n, v] : members)
            if (n == name) return v;
        throw std::out_of_range(std::string(name));
    }
    std::string object() const {
        std::string out = "{";
        for (const auto& [n, v] : members)
            out += (out.size() > 1 ? "," : "") + ("\"" + n + "\":" + v);
        return out + "}";
    }
    std::string array() const {
        std::string out = "[";
        // Names are dropped, so the array depends on member order alone.
        for (const auto& [n, v] : members) out += (out.size() > 1 ? "," : "") + v;
        return out + "]";
    }
};

Expected<ApprovalPayload, json::JsonError> read_payload(std::string_view text) {
    // The reader gets exactly the text's bytes and length.
    return ApprovalPayload::deserialize(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The change script "0014BB" keeps its upper case, so the reader passes hex through as sent.
ApprovalPayload expected_record() {
    ApprovalPayload p;
    p.approval_version = 1;
    p.approval_id = "appr-1";
    p.wallet_id = "srv-w";
    p.network = "signet";
    p.expires_at = 1800000300;
    p.psbt_sha256 = "ab";
    p.inputs = {{"00ff", 1, 5000, "0014aa", "m/84'/1'/0'/0/0"}};
    p.outputs = {{"recipient", "tb1qxyz", 3000}, {"service_fee", "2Nabc", 500}};
    p.change = ApprovalChange{"tb1qchg", 1000, "m/84'/1'/0'/1/0", "0014BB"};
    p.miner_fee_sats = 500;
    p.policy_version = 7;
    p.maximum = 0;
    p.nonce = "";
    return p;
}

TEST(ApprovalPayloadReader, ReadsObjectAndArrayFormsToTheSameRecord) {
    PayloadParts parts;
    const auto from_object = read_payload(parts.object());
    ASSERT_TRUE(from_object) << from_object.error().message;
    EXPECT_EQ(*from_object, expected_record());

    // Spaces, tabs, CR and LF around the document are accepted.
    const auto from_array = read_payload(" \t\n" + parts.array() + "\r\n ");
    ASSERT_TRUE(from_array) << from_array.error().message;
    EXPECT_EQ(*from_array, expected_record());

    // Reordered members and unknown members of any value read the same.
    PayloadParts shuffled;
    std::reverse(shuffled.members.begin(), shuffled.members.end());
    shuffled.members.insert(shuffled.members.begin() + 3,
                            {"extra", R"({"deep":[1,2,{"x":null}]})"});
    // Names match by case, so "approvalversion" is one more unknown member and its string value
    // does not clash with approvalVersion.
    shuffled.members.push_back({"approvalversion", R"("ignored")"});
    const auto from_shuffled = read_payload(shuffled.object());
    ASSERT_TRUE(from_shuffled) << from_shuffled.error().message;
    EXPECT_EQ(*from_shuffled, expected_record());
}

TEST(ApprovalPayloadReader, ChangeMayBeAbsentOrNullButNotRepeated) {
    PayloadParts absent;
    absent.members.erase(absent.members.begin() + 8);
    const auto without = read_payload(absent.object());
    ASSERT_TRUE(without) << without.error().message;
    EXPECT_FALSE(without->change.has_value());

    PayloadParts null_change;
    null_change["change"] = "null";
    const auto with_null = read_payload(null_change.object());
    ASSERT_TRUE(with_null);
    EXPECT_FALSE(with_null->change.has_value());
    // In the array form a null ninth element also means no change.
    const auto array_null = read_payload(null_change.array());
    ASSERT_TRUE(array_null);
    EXPECT_FALSE(array_null->change.has_value());

    PayloadParts twice;
    // The duplicate is refused even though the first copy is null, so repeats are caught by name,
    // not by whether both are set.
    twice.members.insert(twice.members.begin(), {"change", "null"});
    const auto repeated = read_payload(twice.object());
    ASSERT_FALSE(repeated);
    EXPECT_NE(repeated.error().message.find("duplicate field `change`"), std::string::npos)
        << repeated.error().message;
}

TEST(ApprovalPayloadReader, RefusesWhatBreaksTheRules) {
    struct Case {
        const char* name;
        const char* member;
        const char* value;
        const char* message_part;  // empty: must read
    };
    // Integers are bounded by their field type: the version reads as u8 (256 and -1 fail),
    // policyVersion as u32 and the fee as u64; a number past u64 such as 18446744073709551616 is
    // reported as floating point, and 1.0 or 1e0 fail even though they equal an integer.
    const Case cases[] = {
        {"version 2 reads", "approvalVersion", "2", ""},
        {"version 256", "approvalVersion", "256", "expected u8"},
        {"version -1", "approvalVersion", "-1", "expected u8"},
        {"version 1.0", "approvalVersion", "1.0", "floating point"},
        {"version 1e0", "approvalVersion", "1e0", "floating point"},
        {"version as text", "approvalVersion", R"("1")", "invalid type: string"},
        {"policy at u32 max", "policyVersion", "4294967295", ""},
        {"policy above u32", "policyVersion", "4294967296", "expected u32"},
        {"u64 max fee", "minerFeeSats", "18446744073709551615", ""},
        {"fee above u64", "minerFeeSats", "18446744073709551616", "floating point"},
        {"expiry quoted", "expiresAt", R"("1800000300")", "invalid type: string"},
        {"output amount quoted", "outputs",
         R"([{"role":"recipient","address":"a","amountSats":"5"}])", "invalid type: string"},
        {"input missing path", "inputs",
         R"([{"txid":"","vout":0,"amountSats":0,"scriptPubkey":""}])", "missing field `path`"},
        {"input array with quoted vout", "inputs", R"([["","0",0,""]])", "invalid type: string"},
        {"input short array", "inputs", R"([["",0,0,""]])", "struct ApprovalInput with 5 elements"},
        {"output wrong kind", "outputs", R"(["recipient"])", "struct ApprovalOutput"},
        {"change short array", "change", R"(["a",1,"p"])", "struct ApprovalChange with 4 elements"},
        {"change as text", "change", R"("none")", "struct ApprovalChange"},
        {"inputs not a list", "inputs", "{}", "a sequence"},
        {"empty lists read", "outputs", "[]", ""},
        {"nonce null", "nonce", "null", "invalid type: null"},
    };
    for (const Case& c : cases) {
        PayloadParts parts;
        parts[c.member] = c.value;
        const auto read = read_payload(parts.object());
        // "version 2 reads" shows the reader checks the version's type only, not its value.
        if (std::string_view(c.message_part).empty()) {
            EXPECT_TRUE(read) << c.name << ": " << read.error().message;
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_NE(read.error().message.find(c.message_part), std::string::npos)
                << c.name << ": " << read.error().message;
        }
    }
}

TEST(ApprovalPayloadReader, ArrayFormNeedsExactlyThirteenElements) {
    PayloadParts twelve;
    // Dropping the nonce leaves twelve elements, which the reader reports by the expected count.
    twelve.members.pop_back();
    const auto short_read = read_payload(twelve.array());
    ASSERT_FALSE(short_read);
    EXPECT_NE(short_read.error().message.find("struct ApprovalPayload with 13 elements"),
              std::string::npos)
        << short_read.error().message;

    PayloadParts fourteen;
    fourteen.members.push_back({"more", "0"});
    const auto long_read = read_payload(fourteen.array());
    ASSERT_FALSE(long_read);
    // A fourteenth element is reported as trailing characters, not by count.
    EXPECT_NE(long_read.error().message.find("trailing characters"), std::string::npos);

    PayloadParts no_change;
    no_change.members.erase(no_change.members.begin() + 8);
    // Without change the later values move one place left, so the number 500 lands in change's
    // position and the array is also one short.
    EXPECT_FALSE(read_payload(no_change.array())) << "change must stand as the ninth element";
}

TEST(ApprovalPayloadReader, RefusesOtherKindsAndTrailingText) {
    PayloadParts parts;
    // A string, a number or null at the top level all fail with the same expected-struct message.
    for (const std::string_view text : {"\"text\"", "7", "null"}) {
        const auto read = read_payload(text);
        ASSERT_FALSE(read) << text;
        EXPECT_NE(read.error().message.find("expected struct ApprovalPayload"), std::string::npos)
            << read.error().message;
    }
    EXPECT_FALSE(read_payload(parts.object() + " x"));
    // Two objects back to back count as trailing text.
    EXPECT_FALSE(read_payload(parts.object() + parts.object()));
    EXPECT_FALSE(read_payload(""));
}

Expected<ApprovalEnvelope, json::JsonError> read_envelope(std::string_view text) {
    // Envelopes are read from an already parsed json::Value, unlike payloads read from bytes; a
    // parse error is passed on unchanged.
    const auto value = json::parse(text);
    if (!value) return unexpected(value.error());
    return ApprovalEnvelope::deserialize(*value);
}

TEST(ApprovalEnvelopeReader, AcceptsObjectAndPairAndRefusesTheRest) {
    const ApprovalEnvelope expected{"cGF5", "c2ln"};
    // Member order and unknown members do not matter, the pair form is payload then signature, and
    // empty strings read here.
    EXPECT_EQ(*read_envelope(R"({"payloadBase64":"cGF5","signatureBase64":"c2ln"})"), expected);
    EXPECT_EQ(*read_envelope(R"({"signatureBase64":"c2ln","x":[1],"payloadBase64":"cGF5"})"),
              expected);
    EXPECT_EQ(*read_envelope(R"(["cGF5","c2ln"])"), expected);
    EXPECT_EQ(*read_envelope(R"({"payloadBase64":"","signatureBase64":""})"),
              (ApprovalEnvelope{"", ""}));

    struct Case {
        const char* text;
        const char* message_part;
    };
    // Fewer than two elements is reported by the expected count, more as "invalid length 3", and a
    // null element as a type error.
    const Case refused[] = {
        {R"({"payloadBase64":"cGF5","signatureBase64":64})", "invalid type: integer `64`"},
        {R"({"payloadBase64":"cGF5"})", "missing field `signatureBase64`"},
        {R"(["cGF5"])", "struct ApprovalEnvelope with 2 elements"},
        {R"([])", "struct ApprovalEnvelope with 2 elements"},
        {R"(["cGF5","c2ln","more"])", "invalid length 3"},
        {R"(["cGF5",null])", "invalid type: null"},
        {R"("cGF5")", "expected struct ApprovalEnvelope"},
        {R"(null)", "expected struct ApprovalEnvelope"},
    };
    for (const Case& c : refused) {
        const auto read = read_envelope(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.error().message.find(c.message_part), std::string::npos)
            << c.text << ": " << read.error().message;
    }
}

TEST(ApprovalOutputRoles, CollectsPairsOnlyWhenEveryRoleIsKnown) {
    const std::vector<ApprovalOutput> good = {
        {"recipient", "a1", 5}, {"service_fee", "a2", 6}, {"reserve_funding", "a3", 7}};
    // Each output becomes an (address, amount) pair in input order; an empty list succeeds.
    const auto pairs = collect_approved_outputs(good);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (std::vector<ApprovedOutputPair>{{"a1", 5}, {"a2", 6}, {"a3", 7}}));
    EXPECT_TRUE(collect_approved_outputs({}));

    const SecurityError role_error =
        SecurityError::invalid_bitcoin_psbt("approval output role is invalid");
    // Roles must match exactly: any change of case, surrounding space, a hyphen for the underscore
    // or an empty role in the second output yields the same single error.
    for (const char* bad :
         {"Recipient", "recipient ", " service_fee", "fee", "", "reserve-funding"}) {
        std::vector<ApprovalOutput> outputs = good;
        outputs[1].role = bad;
        const auto collected = collect_approved_outputs(outputs);
        ASSERT_FALSE(collected) << bad;
        EXPECT_EQ(collected.error(), role_error) << bad;
    }
    // The text is the kind's prefix followed by the detail.
    EXPECT_EQ(role_error.to_string(), "invalid bitcoin PSBT: approval output role is invalid");
}

TEST(ApprovalOutputRoles, ReserveFundingOutputsKeepTheirOrder) {
    const std::vector<ApprovalOutput> outputs = {{"reserve_funding", "r1", 1},
                                                 {"recipient", "x", 2},
                                                 {"reserve_funding", "r2", 3},
                                                 {"Reserve_funding", "r3", 4}};
    // Returns references into the given vector, in its order; the capitalised role is skipped and,
    // unlike collect_approved_outputs, raises no error.
    const auto reserve = reserve_funding_outputs(outputs);
    ASSERT_EQ(reserve.size(), 2u);
    EXPECT_EQ(&reserve[0].get(), &outputs[0]);
    EXPECT_EQ(&reserve[1].get(), &outputs[2]);
    EXPECT_TRUE(reserve_funding_outputs({}).empty());
}

TEST(ApprovalValues, RebuildOutputsAndChangeAsJsonValues) {
    // The u64 maximum must come back as an exact integer and the quote inside the address must be
    // escaped.
    const std::vector<ApprovalOutput> outputs = {{"recipient", "tb1q\"x", 18446744073709551615u},
                                                 {"service_fee", "2N", 0}};
    EXPECT_EQ(json::to_json(approval_outputs_to_value(outputs)),
              R"([{"role":"recipient","address":"tb1q\"x","amountSats":18446744073709551615},)"
              R"({"role":"service_fee","address":"2N","amountSats":0}])");
    EXPECT_EQ(json::to_json(approval_outputs_to_value({})), "[]");

    const json::Value one = approval_output_to_value(outputs[1]);
    // Zero stays an integer member rather than being dropped.
    ASSERT_TRUE(one.find("amountSats")->is_integer());
    EXPECT_EQ(one.find("amountSats")->as_u64(), 0u);

    EXPECT_EQ(
        json::to_json(
            approval_change_to_value(ApprovalChange{"tb1qc", 1000, "m/84'/1'/0'/1/0", "0014BB"})),
        R"({"address":"tb1qc","amountSats":1000,"path":"m/84'/1'/0'/1/0","scriptPubkey":"0014BB"})");
    // No change becomes JSON null, the same null the reader accepts.
    EXPECT_TRUE(approval_change_to_value(std::nullopt).is_null());
}

}  // namespace
}  // namespace ombrevale::bitcoin
