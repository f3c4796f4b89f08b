/*
 * Checks the intent binding rules: total_debit_text's decimal addition, private_binding_matches
 * against a TransactionIntent, pooled_binding_matches against a BitcoinWithdrawalIntent, and
 * binding_wallet_matches_bound. Each case starts from an agreeing member list, applies its edits
 * and parses the result through binding_value, so a row states only its change. The private rows
 * are stricter than approved-send matching: amounts, fees and totals must be exact decimal text,
 * each member must have its expected JSON type, and members the rule does not read are ignored.
 */
#include "bitcoin/intent_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "primitives/json/reader.h"

namespace ombrevale::bitcoin {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

struct Edit {
    std::string member;
    std::optional<std::string> value;  // none: drop the member
};

// Edits apply in order and only to the first member with a key. Keys go in unescaped and values
// verbatim, so a value can add further members to the object.
json::Value binding_value(Members members, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        const auto it = std::ranges::find(members, e.member, &Members::value_type::first);
        if (!e.value) {
            if (it != members.end()) members.erase(it);
        } else if (it != members.end()) {
            it->second = *e.value;
        } else {
            members.emplace_back(e.member, *e.value);
        }
    }
    std::string text = "{";
    for (const auto& [key, value] : members) {
        if (text.size() > 1) text += ",";
        text += "\"" + key + "\":" + value;
    }
    auto value = json::parse(text + "}");
    EXPECT_TRUE(value.has_value()) << text;
    // A parse failure is recorded but still returns a default Value, so the row reports its own
    // result.
    return value ? std::move(*value) : json::Value();
}

// Inputs may carry a leading + and leading zeros, and the output is plain decimal: "0001" + "+01"
// gives "2". Sums up to max128 (2^128 - 1) succeed, including one that crosses 64 bits. One more
// than max128 gives nullopt, as does a 40-digit input, empty or sign-only text, a minus, a space
// or a fraction.
TEST(TotalDebitText, AddsTwoDecimalTextsWithin128Bits) {
    const std::string max128 = "340282366920938463463374607431768211455";
    const struct {
        std::string amount, fee;
        std::optional<std::string> total;
    } cases[] = {
        {"1000", "25", "1025"},      {"+1000", "0", "1000"},
        {"0001", "+01", "2"},        {"18446744073709551615", "1", "18446744073709551616"},
        {max128, "0", max128},       {"340282366920938463463374607431768211454", "1", max128},
        {max128, "1", std::nullopt}, {"1" + std::string(39, '0'), "0", std::nullopt},  // 40 digits
        {"", "1", std::nullopt},     {"+", "1", std::nullopt},
        {"-1", "1", std::nullopt},   {" 1", "1", std::nullopt},
        {"1", "1.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(total_debit_text(c.amount, c.fee), c.total) << c.amount << " + " << c.fee;
    }
}

// Fields mirror kPrivateBinding member by member; the total of 1025 is amount 1000 plus service
// fee 25.
btc::TransactionIntent transaction_intent() {
    btc::TransactionIntent intent;
    intent.protocol_version = 1;
    intent.network = "ombrevale-test";
    intent.sender_wallet_id = "0f3c9a2e-1111-2222-3333-444455556666";
    intent.recipient = "umbra1precipient";
    intent.amount_sats = "1000";
    intent.fee_bps = 250;
    intent.service_fee_sats = "25";
    intent.fee_rate_gbp_minor_per_btc = "5000000";
    intent.tier_id = "standard";
    intent.completion_delay_seconds = 3600;
    intent.timing_text = "within an hour";
    intent.internal_fee_enabled = true;
    intent.fee_policy_version = "4";
    intent.payment_intent_id = "pi-77";
    intent.nonce = "nonce-1";
    intent.issued_at = "2026-01-01T00:00:00Z";
    intent.expires_at = "2026-01-01T00:10:00Z";
    return intent;
}

// The digest each rule is handed as the expected one; the bindings carry it in lower case.
const std::string kDigest(64, 'd');

// networkFeeSats is the text "0", and the rows show only that exact text passes. expiresAt is not
// read by the rule.
const Members kPrivateBinding = {
    {"kind", R"("private")"},
    {"walletId", R"("0f3c9a2e-1111-2222-3333-444455556666")"},
    {"network", R"("ombrevale-test")"},
    {"recipient", R"("umbra1precipient")"},
    {"amountSats", R"("1000")"},
    {"feeBps", "250"},
    {"serviceFeeSats", R"("25")"},
    {"networkFeeSats", R"("0")"},
    {"totalDebitSats", R"("1025")"},
    {"tierId", R"("standard")"},
    {"completionDelaySeconds", "3600"},
    {"timingText", R"("within an hour")"},
    {"internalFeeEnabled", "true"},
    {"policyVersion", R"("4")"},
    {"paymentIntentId", R"("pi-77")"},
    {"nonce", R"("nonce-1")"},
    {"issuedAt", R"("2026-01-01T00:00:00Z")"},
    {"intentDigest", "\"" + std::string(64, 'd') + "\""},
    {"expiresAt", "1767226200"},
};

// The amount must be exact text with no plus, and feeBps must be an integer. When the intent has
// no exemption, a boolean feeExempt or a text feeExemptionRevision is refused, while the same
// members in other types are ignored. The digest compares case-sensitively, and a repeated nonce
// counts by its last copy.
TEST(PrivateBinding, DescribesExactlyTheTransfer) {
    const btc::TransactionIntent intent = transaction_intent();
    const struct {
        const char* what;
        std::vector<Edit> edits;
        bool matches;
    } cases[] = {
        {"every member agrees", {}, true},
        {"members the rule ignores", {{"expiresAt", "null"}, {"memo", "[1]"}}, true},
        {"kind pooled", {{"kind", R"("pooled")"}}, false},
        {"no kind", {{"kind", std::nullopt}}, false},
        {"wallet in upper case",
         {{"walletId", R"("0F3C9A2E-1111-2222-3333-444455556666")"}},
         false},
        {"network differs", {{"network", R"("ombrevale-signet")"}}, false},
        {"recipient differs", {{"recipient", R"("umbra1pother")"}}, false},
        {"amount as an integer", {{"amountSats", "1000"}}, false},
        {"amount with a plus", {{"amountSats", R"("+1000")"}}, false},
        {"fee rate as text", {{"feeBps", R"("250")"}}, false},
        {"fee rate as a fraction", {{"feeBps", "250.0"}}, false},
        {"fee rate differs", {{"feeBps", "251"}}, false},
        {"service fee differs", {{"serviceFeeSats", R"("26")"}}, false},
        {"network fee 00", {{"networkFeeSats", R"("00")"}}, false},
        {"network fee empty", {{"networkFeeSats", R"("")"}}, false},
        {"network fee integer 0", {{"networkFeeSats", "0"}}, false},
        {"total 01025", {{"totalDebitSats", R"("01025")"}}, false},
        {"total as integer", {{"totalDebitSats", "1025"}}, false},
        {"feeExempt false without the exemption", {{"feeExempt", "false"}}, false},
        {"feeExempt as text without the exemption", {{"feeExempt", R"("false")"}}, true},
        {"revision text without the exemption", {{"feeExemptionRevision", R"("3")"}}, false},
        {"revision number without the exemption", {{"feeExemptionRevision", "3"}}, true},
        {"tier differs", {{"tierId", R"("premium")"}}, false},
        {"delay differs", {{"completionDelaySeconds", "3601"}}, false},
        {"delay negative", {{"completionDelaySeconds", "-3600"}}, false},
        {"timing differs", {{"timingText", R"("soon")"}}, false},
        {"internal fee as text", {{"internalFeeEnabled", R"("true")"}}, false},
        {"internal fee differs", {{"internalFeeEnabled", "false"}}, false},
        {"policy as integer", {{"policyVersion", "4"}}, false},
        {"payment intent differs", {{"paymentIntentId", R"("pi-78")"}}, false},
        {"nonce differs", {{"nonce", R"("nonce-2")"}}, false},
        {"issue time differs", {{"issuedAt", R"("2026-01-01T00:00:00.000Z")"}}, false},
        {"digest in upper case", {{"intentDigest", "\"" + std::string(64, 'D') + "\""}}, false},
        {"no digest", {{"intentDigest", std::nullopt}}, false},
        {"a repeated member counts last", {{"nonce", R"("x","nonce":"nonce-1")"}}, true},
    };
    for (const auto& c : cases) {
        // The expected total passed in, 1025, must equal the binding's totalDebitSats text
        // exactly; "01025" fails.
        EXPECT_EQ(private_binding_matches(binding_value(kPrivateBinding, c.edits), intent, kDigest,
                                          "1025"),
                  c.matches)
            << c.what;
    }
}

// Once the intent has an exemption revision, both members become required: the revision as text
// equal to it, and feeExempt as a boolean equal to the intent's flag.
TEST(PrivateBinding, TheExemptionMustBeBoundWhenTheIntentHasIt) {
    btc::TransactionIntent intent = transaction_intent();
    intent.fee_exemption_revision = "3";
    intent.fee_exempt = false;
    const struct {
        const char* what;
        std::vector<Edit> edits;
        bool matches;
    } cases[] = {
        {"both bound", {{"feeExemptionRevision", R"("3")"}, {"feeExempt", "false"}}, true},
        {"no revision", {{"feeExempt", "false"}}, false},
        {"no flag", {{"feeExemptionRevision", R"("3")"}}, false},
        {"flag as text", {{"feeExemptionRevision", R"("3")"}, {"feeExempt", R"("false")"}}, false},
        {"flag differs", {{"feeExemptionRevision", R"("3")"}, {"feeExempt", "true"}}, false},
        {"revision as number", {{"feeExemptionRevision", "3"}, {"feeExempt", "false"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(private_binding_matches(binding_value(kPrivateBinding, c.edits), intent, kDigest,
                                          "1025"),
                  c.matches)
            << c.what;
    }
}

// Only kind, walletId, recipient, amountSats and intentDigest are read. recipient compares
// case-sensitively, and the amount must be text.
TEST(PooledBinding, ComparesKindWalletRecipientAmountAndDigest) {
    btc::BitcoinWithdrawalIntent intent;
    intent.sender_wallet_id = "0f3c9a2e-1111-2222-3333-444455556666";
    intent.recipient = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
    intent.amount_sats = "250000";
    const Members binding = {
        {"kind", R"("pooled")"},
        {"walletId", R"("0f3c9a2e-1111-2222-3333-444455556666")"},
        {"recipient", R"("tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx")"},
        {"amountSats", R"("250000")"},
        {"intentDigest", "\"" + kDigest + "\""},
    };
    const struct {
        const char* what;
        std::vector<Edit> edits;
        bool matches;
    } cases[] = {
        {"every member agrees", {}, true},
        {"other members are not read", {{"network", "1"}, {"totalDebitSats", "null"}}, true},
        {"kind private", {{"kind", R"("private")"}}, false},
        {"wallet differs", {{"walletId", R"("x")"}}, false},
        {"recipient in upper case",
         {{"recipient", R"("TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX")"}},
         false},
        {"amount as an integer", {{"amountSats", "250000"}}, false},
        {"digest differs", {{"intentDigest", R"("d")"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pooled_binding_matches(binding_value(binding, c.edits), intent, kDigest),
                  c.matches)
            << c.what;
    }
}

// A walletId that is not a string counts as absent. An empty string counts as present and equals
// only an empty bound. Comparison is exact, so a trailing space fails.
TEST(BindingWalletMatchesBound, NeedsBothAbsentOrBothEqual) {
    const std::string id = "0f3c9a2e-1111-2222-3333-444455556666";
    const struct {
        std::vector<Edit> edits;
        std::optional<std::string_view> bound;
        bool matches;
    } cases[] = {
        {{{"walletId", "\"" + id + "\""}}, id, true},
        {{{"walletId", "\"" + id + "\""}}, std::nullopt, false},
        {{}, std::nullopt, true},
        {{{"walletId", "5"}}, std::nullopt, true},  // not a string: no text
        {{{"walletId", "null"}}, std::nullopt, true},
        {{}, id, false},
        {{{"walletId", R"("")"}}, std::nullopt, false},
        {{{"walletId", R"("")"}}, "", true},
        {{{"walletId", "\"" + id + " \""}}, id, false},
    };
    for (const auto& c : cases) {
        // binding_value({}, ...) builds an object holding only the edited walletId, or an empty
        // object when there is no edit.
        EXPECT_EQ(binding_wallet_matches_bound(binding_value({}, c.edits), c.bound), c.matches)
            << (c.edits.empty() ? "(none)" : *c.edits[0].value) << " / "
            << c.bound.value_or("(none)");
    }
}

}  // namespace
}  // namespace ombrevale::bitcoin
