/*
 * Checks how approval payloads are matched against send bindings: the balance-route rule through
 * balance_route_binding_matches, the non-custodial rule and error mapping through
 * match_binding_to_approval, and value comparison through approval_json_equal. Bindings are held
 * as ordered (member, JSON text) lists. Each case edits them with edited and renders them with
 * object_text, so a table row states only how it differs from an agreeing baseline. Payloads come
 * from route_payload or testing::make_approved_send and are serialised and wrapped by
 * testing::sign_payload before matching. outcome reduces each result to the kind name or the error
 * text, which is compared against kMismatch or kInvalid.
 */
#include "bitcoin/approved_send_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "server_auth/canonical_json.h"
#include "support/approved_send.h"
#include "support/send_token.h"

namespace ombrevale::bitcoin {
namespace {

// The text a readable binding and payload yield when a rule refuses them; input the matcher cannot
// read yields kInvalid instead.
constexpr std::string_view kMismatch =
    "invalid bitcoin PSBT: approved transaction does not match the authorized send binding";
constexpr std::string_view kInvalid = "invalid signing request";
// Used to push an input amount or a contribution to the top of 64 bits, so that any sum over it
// would wrap.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// A binding as (member, JSON text) pairs, so a case can replace, drop or add
// one member and keep the rest.
using Members = std::vector<std::pair<std::string, std::string>>;

// One change to a binding: set member to value's JSON text, appending it if absent, or remove it
// when value is empty.
struct Edit {
    std::string member;
    std::optional<std::string> value;  // none: drop the member
};

// Keys are written unescaped and values are spliced in verbatim, so a value may be any JSON text,
// or even a fragment that adds further members. Example: {{"a","1"},{"b","\"x\""}} gives
// {"a":1,"b":"x"}.
std::string object_text(const Members& members) {
    std::string text = "{";
    for (const auto& [key, value] : members) {
        // A size above 1 means something already follows the opening brace, so commas go only
        // between members.
        if (text.size() > 1) text += ",";
        text += "\"" + key + "\":" + value;
    }
    return text + "}";
}

Members edited(Members members, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        // find with the projection on first reaches only the first member with that key, so edits
        // touch one copy of a repeated key.
        const auto it = std::ranges::find(members, e.member, &Members::value_type::first);
        if (!e.value) {
            if (it != members.end()) members.erase(it);
        } else if (it != members.end()) {
            it->second = *e.value;
        } else {
            members.emplace_back(e.member, *e.value);
        }
    }
    return members;
}

// The kind on success, the error's text otherwise.
std::string outcome(const Result<std::string>& result) {
    // Folding both branches into one string lets a table hold the expected kind and the expected
    // error text in a single column.
    return result ? *result : result.error().to_string();
}

json::Value parse(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    // A parse failure is recorded as a test failure but still yields a default Value, so the
    // calling case runs on and reports its own result.
    return value ? std::move(*value) : json::Value();
}

bool balance_route_holds(const Members& binding, const ApprovalPayload& payload) {
    const auto amounts = approval_amounts(payload);
    EXPECT_TRUE(amounts.has_value());
    // If approval_amounts cannot derive amounts, the failed expectation is recorded and the rule
    // counts as not holding; the short-circuit skips parsing the binding.
    return amounts && balance_route_binding_matches(parse(object_text(binding)), payload, *amounts);
}

// Builds a payload with one reserve_funding output, the given miner fee and one input per amount.
// For the numbers to balance, the inputs must sum to reserve + miner_fee + change, e.g. 500 + 1000
// = 950 + 10 + 540.
ApprovalPayload route_payload(std::uint64_t reserve, std::uint64_t miner_fee,
                              std::vector<std::uint64_t> inputs, std::uint64_t change) {
    ApprovalPayload p;
    p.approval_version = 1;
    p.approval_id = "appr-route-1";
    p.wallet_id = "0f3c9a2e-1111-2222-3333-444455556666";
    p.network = "mainnet";
    p.expires_at = 1800000300;
    // 64 characters, the length of a hex SHA-256 digest.
    p.psbt_sha256 = std::string(64, 'a');
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        p.inputs.push_back(
            {std::string(64, static_cast<char>('1' + i)), 0, inputs[i], "0014", "m"});
    }
    p.outputs.push_back({"reserve_funding", "bc1qreserve", reserve});
    // A change of 0 means no change output at all, not a change output of 0 sats.
    if (change != 0) p.change = ApprovalChange{"bc1qchange", change, "m/84'/0'/0'/1/0", "0014"};
    p.miner_fee_sats = miner_fee;
    p.policy_version = 7;
    // The payload cases in MixedToMainnet assert that a maximum of 1 fails, so route payloads keep
    // 0 here.
    p.maximum = 0;
    p.nonce = "n";
    return p;
}

// Members every balance-route binding here shares; they agree with route_payload's wallet, network
// and policy version.
const Members kRouteCommon = {
    {"kind", R"("balance_route")"},
    {"walletId", R"("0f3c9a2e-1111-2222-3333-444455556666")"},
    {"network", R"("mainnet")"},
    {"policyVersion", "7"},
};

Members with_common(Members members) {
    // Inserted at the front so kind and the shared members come first, and edits to them replace
    // values in place.
    members.insert(members.begin(), kRouteCommon.begin(), kRouteCommon.end());
    return members;
}

// One table row: what names the case, binding lists the edits applied to the agreeing baseline,
// and holds is the expected result.
struct RouteCase {
    const char* what;
    std::vector<Edit> binding;
    bool holds;
};

// The worked example without private contribution: a 900, f 50, n 20, m 30,
// t 970; one reserve output of 950, miner fee 10, inputs 500 and 1000,
// change 540 (debit 960).
TEST(BalanceRouteRule, MainnetToPrivateWithoutPrivateContribution) {
    const Members binding = with_common({{"routeDirection", R"("MAINNET_TO_PRIVATE")"},
                                         {"amountSats", R"("900")"},
                                         {"serviceFeeSats", R"("50")"},
                                         {"networkFeeSats", R"("20")"},
                                         {"maxFeeSats", R"("30")"},
                                         {"totalDebitSats", R"("970")"}});
    // Inputs of 1500 less change of 540 give a debit of 960, which is reserve 950 plus miner fee
    // 10. The reserve is amount 900 plus service fee 50, and the binding's total 970 is 900 + 50 +
    // 20.
    const ApprovalPayload payload = route_payload(950, 10, {500, 1000}, 540);
    // The rows pin the bounds. Miner fee F (10) may not exceed network fee n. n must be at least 1
    // and may not exceed m. Amounts may be integers or decimal text with a plus, but not
    // fractions. Direction and wallet compare exactly, and policyVersion may be a number or text.
    const RouteCase cases[] = {
        {"the worked example", {}, true},
        {"amounts as integers and +text",
         {{"amountSats", "900"}, {"totalDebitSats", R"("+0970")"}},
         true},
        {"an amount as a fraction", {{"amountSats", "900.0"}}, false},
        {"no amount", {{"amountSats", std::nullopt}}, false},
        {"no service fee", {{"serviceFeeSats", std::nullopt}}, false},
        {"lower-case direction", {{"routeDirection", R"("mainnet_to_private")"}}, false},
        {"the payload check's direction", {{"routeDirection", R"("PRIVATE_TO_MAINNET")"}}, false},
        {"no direction", {{"routeDirection", std::nullopt}}, false},
        {"n above m", {{"maxFeeSats", R"("19")"}}, false},
        {"n equal to m", {{"maxFeeSats", R"("20")"}}, true},
        {"n of 0", {{"networkFeeSats", R"("0")"}, {"totalDebitSats", R"("950")"}}, false},
        {"F above n", {{"networkFeeSats", R"("9")"}, {"totalDebitSats", R"("959")"}}, false},
        {"F equal to n", {{"networkFeeSats", R"("10")"}, {"totalDebitSats", R"("960")"}}, true},
        {"t one over", {{"totalDebitSats", R"("971")"}}, false},
        {"no t", {{"totalDebitSats", std::nullopt}}, false},
        {"p and c of 0",
         {{"privateContributionSats", "0"}, {"mainnetContributionSats", R"("0")"}},
         true},
        {"p of 0, c of 5",
         {{"privateContributionSats", "0"}, {"mainnetContributionSats", "5"}},
         false},
        {"p present but no amount", {{"privateContributionSats", R"("-1")"}}, false},
        {"c null", {{"mainnetContributionSats", "null"}}, false},
        {"r not S", {{"amountSats", R"("901")"}, {"totalDebitSats", R"("971")"}}, false},
        {"wallet in other case",
         {{"walletId", R"("0F3C9A2E-1111-2222-3333-444455556666")"}},
         false},
        {"no wallet", {{"walletId", std::nullopt}}, false},
        {"other network", {{"network", R"("signet")"}}, false},
        {"policy version as text", {{"policyVersion", R"("7")"}}, true},
        {"other policy version", {{"policyVersion", "8"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(balance_route_holds(edited(binding, c.binding), payload), c.holds) << c.what;
    }
}

// With a private contribution p of 300: c 650 makes up S, the reserve takes
// c, u must equal n and w be 0.
TEST(BalanceRouteRule, MainnetToPrivateWithPrivateContribution) {
    // Adds a private contribution p of 300 and a mainnet contribution c of 650, whose sum equals
    // amount plus service fee, 950. fundingFeeMaxSats u equals the network fee of 20, and
    // withdrawalMinerFeeSats w is 0.
    const Members binding = with_common({{"routeDirection", R"("MAINNET_TO_PRIVATE")"},
                                         {"amountSats", R"("900")"},
                                         {"serviceFeeSats", R"("50")"},
                                         {"networkFeeSats", R"("20")"},
                                         {"maxFeeSats", R"("30")"},
                                         {"totalDebitSats", R"("970")"},
                                         {"privateContributionSats", R"("300")"},
                                         {"mainnetContributionSats", R"("650")"},
                                         {"fundingFeeMaxSats", R"("20")"},
                                         {"withdrawalMinerFeeSats", R"("0")"}});
    // Inputs of 1500 less change of 840 give a debit of 660, which is the reserve c of 650 plus
    // miner fee 10.
    const ApprovalPayload payload = route_payload(650, 10, {500, 1000}, 840);
    const RouteCase cases[] = {
        {"p + c = S, r = c", {}, true},
        {"w of 1", {{"withdrawalMinerFeeSats", "1"}}, false},
        {"no w", {{"withdrawalMinerFeeSats", std::nullopt}}, false},
        {"no fundingFeeMaxSats", {{"fundingFeeMaxSats", std::nullopt}}, false},
        {"u not n", {{"fundingFeeMaxSats", "21"}}, false},
        {"no c", {{"mainnetContributionSats", std::nullopt}}, false},
        {"p + c above S", {{"privateContributionSats", "301"}}, false},
        {"p + c overflows", {{"privateContributionSats", std::to_string(kMaxU64)}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(balance_route_holds(edited(binding, c.binding), payload), c.holds) << c.what;
    }
    // The reserve must take c, not S.
    EXPECT_FALSE(balance_route_holds(binding, route_payload(950, 10, {500, 1000}, 540)));
    // c of 0 would leave a reserve output of 0, which no route pays.
    const Members all_private =
        edited(binding, {{"privateContributionSats", "950"}, {"mainnetContributionSats", "0"}});
    // A reserve of 0 plus fee 10 plus change 1490 still accounts for the 1500 of inputs, so only
    // the zero reserve refuses it.
    EXPECT_FALSE(balance_route_holds(all_private, route_payload(0, 10, {500, 1000}, 1490)));
}

// The worked example of a mixed route: a 500, f 20, n 30, m 30, w 30, p 300,
// c 250, u 40, t 590; one reserve output of 250, miner fee 35, one input of
// 400, change 115 (debit 285).
TEST(BalanceRouteRule, MixedToMainnet) {
    // The rows show S + n = p + c (500 + 20 + 30 = 300 + 250), n = w = 30, an m above n refused, p
    // above 0 required, and t = p + c + u (300 + 250 + 40 = 590).
    const Members binding = with_common({{"routeDirection", R"("MIXED_TO_MAINNET")"},
                                         {"amountSats", R"("500")"},
                                         {"serviceFeeSats", R"("20")"},
                                         {"networkFeeSats", R"("30")"},
                                         {"maxFeeSats", R"("30")"},
                                         {"withdrawalMinerFeeSats", R"("30")"},
                                         {"privateContributionSats", R"("300")"},
                                         {"mainnetContributionSats", R"("250")"},
                                         {"fundingFeeMaxSats", R"("40")"},
                                         {"totalDebitSats", R"("590")"}});
    // An input of 400 less change of 115 gives a debit of 285, which is reserve 250 plus miner fee
    // 35.
    const ApprovalPayload payload = route_payload(250, 35, {400}, 115);
    const RouteCase cases[] = {
        {"the worked example", {}, true},
        {"m above n", {{"maxFeeSats", "31"}}, false},
        {"n not w", {{"withdrawalMinerFeeSats", "31"}}, false},
        {"p of 0", {{"privateContributionSats", "0"}}, false},
        {"no u", {{"fundingFeeMaxSats", std::nullopt}}, false},
        {"S + n not p + c", {{"amountSats", "501"}}, false},
        {"t not p + c + u", {{"totalDebitSats", "589"}}, false},
        {"no a", {{"amountSats", std::nullopt}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(balance_route_holds(edited(binding, c.binding), payload), c.holds) << c.what;
    }

    // Miner fee 41 with the debit kept: 1 <= F <= u fails.
    ApprovalPayload f41 = route_payload(250, 41, {400}, 109);
    EXPECT_FALSE(balance_route_holds(binding, f41));
    // Miner fee 40 (= u) with the debit kept holds.
    EXPECT_TRUE(balance_route_holds(binding, route_payload(250, 40, {400}, 110)));

    // The common rules on the payload.
    const struct {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, which is why every edit
        // below is written without captures.
        void (*edit)(ApprovalPayload&);
    } payload_cases[] = {
        {"a second output of any role",
         [](ApprovalPayload& p) {
             p.outputs.push_back({"recipient", "bc1qx", 1});
         }},
        {"two reserve outputs",
         [](ApprovalPayload& p) {
             p.outputs.push_back({"reserve_funding", "bc1qx", 1});
         }},
        {"a service fee output first",
         [](ApprovalPayload& p) {
             p.outputs.insert(p.outputs.begin(), {"service_fee", "bc1qx", 1});
         }},
        {"no reserve output", [](ApprovalPayload& p) { p.outputs[0].role = "recipient"; }},
        {"a reserve output of 0",
         [](ApprovalPayload& p) {
             p.outputs[0].amount_sats = 0;
             // The 250 moves into change so the inputs still balance, leaving the zero reserve as
             // the case under test.
             p.change->amount_sats += 250;
         }},
        {"maximum of 1", [](ApprovalPayload& p) { p.maximum = 1; }},
        {"r + F not the debit", [](ApprovalPayload& p) { p.change->amount_sats -= 1; }},
        {"another wallet", [](ApprovalPayload& p) { p.wallet_id[0] = 'F'; }},
        {"another network", [](ApprovalPayload& p) { p.network = "signet"; }},
        {"another policy version", [](ApprovalPayload& p) { p.policy_version = 6; }},
    };
    for (const auto& c : payload_cases) {
        // Each case edits a fresh copy, so edits never build up across rows.
        ApprovalPayload p = payload;
        c.edit(p);
        EXPECT_FALSE(balance_route_holds(binding, p)) << c.what;
    }
}

// An ordinary payment built like the wallet service's: recipient, service
// fee, change.
class NoncustodialRule : public ::testing::Test {
  protected:
    // send_ is declared before payload_, so it is built first and final_approval reads a fully
    // constructed object; swapping the member declarations would break this.
    NoncustodialRule() : send_(testing::make_approved_send()), payload_(send_.final_approval()) {}

    // The binding that agrees with the payload, as members.
    Members binding() const {
        // Rebuilt from payload_ on every call, so a test that edits payload_ first gets a binding
        // that agrees with the edited payload.
        const json::Value value = parse(testing::noncustodial_binding(payload_, 1800000300));
        Members members;
        // canonical_members yields each key with a pointer to its value. Re-serialising each value
        // with to_json turns the parsed binding back into editable member texts, in the order
        // canonical_members gives.
        for (const auto& [key, v] : server_auth::canonical_members(value)) {
            members.emplace_back(std::string(key), json::to_json(*v));
        }
        return members;
    }

    Result<std::string> match(const Members& binding) const { return match(binding, payload_); }
    // The payload is serialised and signed anew on each call, so edits to it reach the envelope
    // the rule reads.
    static Result<std::string> match(const Members& binding, const ApprovalPayload& payload) {
        return match_binding_to_approval(object_text(binding),
                                         testing::sign_payload(testing::payload_json(payload)));
    }

    testing::ApprovedSend send_;
    ApprovalPayload payload_;
};

TEST_F(NoncustodialRule, ComparesEveryRowOfTheBinding) {
    const std::uint64_t fee = payload_.outputs[1].amount_sats;  // 1500
    const std::string recipient = payload_.outputs[0].address;
    const std::string outputs_text = json::to_json(approval_outputs_to_value(payload_.outputs));
    std::string upper_hash = payload_.psbt_sha256;
    // An upper-case copy of the digest; the rows assert that the digest compares without regard to
    // case, while dropping one digit fails.
    for (char& c : upper_hash) c = static_cast<char>(std::toupper(c));
    std::string reordered = outputs_text;  // {"role","address","amountSats"} -> amountSats first
    {
        const json::Value outputs = approval_outputs_to_value(payload_.outputs);
        reordered = "[";
        // Rebuilds each output object with amountSats, address and role in that order, reusing the
        // encoded values so only member order differs.
        for (const auto& o : outputs.elements()) {
            if (reordered.size() > 1) reordered += ",";
            reordered += "{\"amountSats\":" + json::to_json(*o.find("amountSats")) +
                         ",\"address\":" + json::to_json(*o.find("address")) +
                         ",\"role\":" + json::to_json(*o.find("role")) + "}";
        }
        reordered += "]";
    }
    std::string texts_for_amounts = outputs_text;
    for (const auto& o : payload_.outputs) {
        const std::string n = std::to_string(o.amount_sats);
        const std::size_t at = texts_for_amounts.find("\"amountSats\":" + n);
        // 13 is the length of "amountSats": with its two quotes and colon, so the replacement
        // swaps the name and number for the same number in quotes: "amountSats":1500 becomes
        // "amountSats":"1500".
        texts_for_amounts.replace(at, 13 + n.size(), "\"amountSats\":\"" + n + "\"");
    }
    std::string extra_member = outputs_text;
    // find('}') lands on the end of the first output object, so only that output gains a null memo
    // member.
    extra_member.insert(extra_member.find('}'), ",\"memo\":null");

    // Unlike the top-level service fee, which accepts an integer or +text, output amounts must
    // stay integers, and outputs compare member sets exactly but not member order. network is not
    // compared by this rule, and policyVersion may be text.
    const struct {
        const char* what;
        std::vector<Edit> binding;
        bool matches;
    } cases[] = {
        {"every row agrees", {}, true},
        {"service fee as an integer", {{"serviceFeeSats", std::to_string(fee)}}, true},
        {"service fee as +text", {{"serviceFeeSats", "\"+" + std::to_string(fee) + "\""}}, true},
        {"service fee as a fraction", {{"serviceFeeSats", std::to_string(fee) + ".0"}}, false},
        {"service fee off by one", {{"serviceFeeSats", std::to_string(fee + 1)}}, false},
        {"digest in upper case", {{"psbtSha256", "\"" + upper_hash + "\""}}, true},
        {"digest one digit short", {{"psbtSha256", "\"" + upper_hash.substr(1) + "\""}}, false},
        {"wallet in upper case", {{"walletId", R"("SRV-WALLET-5C1E")"}}, false},
        {"approval id differs", {{"approvalId", R"("appr-0193")"}}, false},
        {"recipient differs", {{"recipient", "\"" + recipient + "x\""}}, false},
        {"recipient as a number", {{"recipient", "1"}}, false},
        {"amount missing", {{"amountSats", std::nullopt}}, false},
        {"debit of 0", {{"totalDebitSats", "0"}}, false},
        {"network fee missing", {{"networkFeeSats", std::nullopt}}, false},
        {"maximum off", {{"maximum", "0"}}, false},
        {"policy version as text", {{"policyVersion", R"("3")"}}, true},
        {"network not read", {{"network", R"("elsewhere")"}}, true},
        {"outputs with members reordered", {{"outputs", reordered}}, true},
        {"outputs with amounts as texts", {{"outputs", texts_for_amounts}}, false},
        {"outputs with an extra member", {{"outputs", extra_member}}, false},
        {"outputs missing", {{"outputs", std::nullopt}}, false},
        {"outputs empty", {{"outputs", "[]"}}, false},
        {"change missing", {{"change", std::nullopt}}, false},
        {"change null", {{"change", "null"}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(match(edited(binding(), c.binding))),
                  c.matches ? "noncustodial" : kMismatch)
            << c.what;
    }
}

TEST_F(NoncustodialRule, PayloadWithoutChangeNeedsChangeNull) {
    // Dropping change moves its amount into the recipient output, so the payload still spends the
    // same inputs.
    payload_.change.reset();
    payload_.outputs[0].amount_sats += send_.approval.change->amount_sats;
    const Members with_null = binding();
    EXPECT_EQ(outcome(match(with_null)), "noncustodial");
    // Leaving the change member out of the binding altogether is refused, even though the payload
    // has no change.
    EXPECT_EQ(outcome(match(edited(with_null, {{"change", std::nullopt}}))), kMismatch);
}

// An ordinary payment pays one recipient and at most one service fee; a
// "reserve_funding" output funds a balance route's reserve. A payload of any
// other shape never matches, even when the binding lists every output and
// the debit pays for them.
TEST_F(NoncustodialRule, RefusesAnyOutputBeyondOneRecipientAndOneServiceFee) {
    // A 10000-sat output with no role yet, at an address other than the recipient's; each row
    // assigns a role or makes its own edit.
    const ApprovalOutput extra{"", payload_.outputs[0].address + "7", 10000};
    const struct {
        const char* what;
        void (*edit)(ApprovalPayload&, ApprovalOutput);
    } cases[] = {
        {"a reserve output after the service fee",
         [](ApprovalPayload& p, ApprovalOutput o) {
             o.role = "reserve_funding";
             p.outputs.push_back(o);
         }},
        {"a reserve output before the recipient",
         [](ApprovalPayload& p, ApprovalOutput o) {
             o.role = "reserve_funding";
             p.outputs.insert(p.outputs.begin(), o);
         }},
        {"a reserve output in place of the service fee",
         [](ApprovalPayload& p, ApprovalOutput) { p.outputs[1].role = "reserve_funding"; }},
        {"a second recipient after the service fee",
         [](ApprovalPayload& p, ApprovalOutput o) {
             o.role = "recipient";
             p.outputs.push_back(o);
         }},
        {"a second recipient before the first",
         [](ApprovalPayload& p, ApprovalOutput o) {
             o.role = "recipient";
             p.outputs.insert(p.outputs.begin() + 1, o);
         }},
        {"a second service fee",
         [](ApprovalPayload& p, ApprovalOutput o) {
             o.role = "service_fee";
             p.outputs.push_back(o);
         }},
        {"the service fee twice, at the same address",
         [](ApprovalPayload& p, ApprovalOutput) { p.outputs.push_back(p.outputs[1]); }},
    };
    for (const auto& c : cases) {
        const ApprovalPayload original = payload_;
        c.edit(payload_, extra);
        // For rows that add the 10000-sat output, taking it from change keeps inputs equal to
        // outputs.
        payload_.change->amount_sats -= 10000;  // the wallet pays for it
        // The binding agrees with every row of this payload: only the shape refuses it.
        EXPECT_EQ(outcome(match(binding())), kMismatch) << c.what;
        // Restoring payload_ keeps each row independent; the check after the loop confirms the
        // restored payload still matches.
        payload_ = original;
    }
    EXPECT_EQ(outcome(match(binding())), "noncustodial");
}

TEST_F(NoncustodialRule, AcceptsARecipientWithoutAServiceFee) {
    // The service fee's amount moves into change before pop_back drops the last output, so balance
    // holds when the fee is the last of only two outputs.
    payload_.change->amount_sats += payload_.outputs[1].amount_sats;
    payload_.outputs.pop_back();
    EXPECT_EQ(outcome(match(binding())), "noncustodial");
}

// The reserve output is what a balance route's funding carries, under the
// binding kind meant for it. A non-custodial binding that agrees with every
// row of a payload carrying one is refused by the reserve rule alone: the
// same payload and binding without it match.
TEST(ApprovedSendBinding, ReserveFundingBelongsToBalanceRouteBindings) {
    // The same mixed-route payload as in MixedToMainnet: reserve 250, miner fee 35, input 400,
    // change 115.
    const ApprovalPayload funding = route_payload(250, 35, {400}, 115);
    const ApprovalEnvelope envelope = testing::sign_payload(testing::payload_json(funding));
    const Members mixed = with_common({{"routeDirection", R"("MIXED_TO_MAINNET")"},
                                       {"amountSats", R"("500")"},
                                       {"serviceFeeSats", R"("20")"},
                                       {"networkFeeSats", R"("30")"},
                                       {"maxFeeSats", R"("30")"},
                                       {"withdrawalMinerFeeSats", R"("30")"},
                                       {"privateContributionSats", R"("300")"},
                                       {"mainnetContributionSats", R"("250")"},
                                       {"fundingFeeMaxSats", R"("40")"},
                                       {"totalDebitSats", R"("590")"}});
    EXPECT_EQ(outcome(match_binding_to_approval(object_text(mixed), envelope)), "balance_route");
    // A route binding's members under the other kind: no recipient to pay.
    const Members noncustodial = edited(mixed, {{"kind", R"("noncustodial")"}});
    // The result is kInvalid, not kMismatch: the non-custodial reading needs a recipient output,
    // and this payload has none.
    EXPECT_EQ(outcome(match_binding_to_approval(object_text(noncustodial), envelope)), kInvalid);

    ApprovalPayload paying = funding;
    paying.outputs.push_back({"recipient", "bc1qrecipient", 100});
    // The recipient's 100 comes out of change, and the binding is built from this very payload.
    // Every row therefore agrees, and the reserve output is the only thing left to refuse.
    paying.change->amount_sats -= 100;
    const auto noncustodial_match = [](const ApprovalPayload& payload) {
        return outcome(
            match_binding_to_approval(testing::noncustodial_binding(payload, 1800000300),
                                      testing::sign_payload(testing::payload_json(payload))));
    };
    EXPECT_EQ(noncustodial_match(paying), kMismatch);
    // Erasing the first output, the reserve, leaves a payload with a recipient, and a binding
    // built the same way then matches.
    paying.outputs.erase(paying.outputs.begin());
    EXPECT_EQ(noncustodial_match(paying), "noncustodial");
}

// Input that cannot be read, or that breaks the payload's arithmetic, yields kInvalid. A readable
// binding whose kind names no rule, or differs only in case, yields kMismatch.
TEST(ApprovedSendBinding, RefusesUnreadableInputsAsInvalidRequests) {
    testing::ApprovedSend send = testing::make_approved_send();
    const ApprovalPayload payload = send.final_approval();
    const std::string good = testing::noncustodial_binding(payload, 1800000300);
    const ApprovalEnvelope envelope = testing::sign_payload(testing::payload_json(payload));

    ApprovalPayload only_fee = payload;
    only_fee.outputs.erase(only_fee.outputs.begin());
    ApprovalPayload huge_inputs = payload;
    // With this input at the 64-bit maximum, the inputs' sum no longer fits in 64 bits.
    huge_inputs.inputs[0].amount_sats = kMaxU64;
    ApprovalPayload big_change = payload;
    big_change.change->amount_sats = 300000;  // inputs are 100000 + 101000

    const struct {
        const char* what;
        std::string binding;
        ApprovalEnvelope envelope;
        std::string_view error;
    } cases[] = {
        {"binding not JSON", "abc", envelope, kInvalid},
        {"binding an array", "[" + good + "]", envelope, kInvalid},
        {"binding without kind", R"({"walletId":"srv-wallet-5c1e"})", envelope, kInvalid},
        {"kind not a string", R"({"kind":1})", envelope, kInvalid},
        {"payload not base64", good, {"!!", envelope.signature_base64}, kInvalid},
        {"payload not an approval", good, testing::sign_payload("{}"), kInvalid},
        {"inputs beyond 64 bits", good, testing::sign_payload(testing::payload_json(huge_inputs)),
         kInvalid},
        {"change above the inputs", good, testing::sign_payload(testing::payload_json(big_change)),
         kInvalid},
        {"no recipient output", good, testing::sign_payload(testing::payload_json(only_fee)),
         kInvalid},
        {"kind pooled", R"({"kind":"pooled"})", envelope, kMismatch},
        {"kind Noncustodial", R"({"kind":"Noncustodial"})", envelope, kMismatch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(match_binding_to_approval(c.binding, c.envelope)), c.error) << c.what;
    }
    // The signature is not looked at here.
    ApprovalEnvelope unsigned_envelope = envelope;
    unsigned_envelope.signature_base64 = "";
    EXPECT_EQ(outcome(match_binding_to_approval(good, unsigned_envelope)), "noncustodial");
}

// Integers compare by value. A number with a fraction is unequal even to the same text, 1e2 is
// unequal to 100, and -0 differs from 0. Arrays compare in order and length. Objects ignore member
// order but not key case, and a repeated key counts by its last value.
TEST(ApprovalJsonEqual, TellsIntegersFromFractionsAndTexts) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"150", "150", true},
        {"150", "150.0", false},
        {"150.0", "150.0", false},
        {"150", "\"150\"", false},
        {"1e2", "100", false},
        {"-1", "-1", true},
        {"0", "-0", false},
        {"null", "null", true},
        {"true", "false", false},
        {"[1,2]", "[1,2]", true},
        {"[1,2]", "[2,1]", false},
        {"[1]", "[1,1]", false},
        {R"({"a":1,"b":[null]})", R"({"b":[null],"a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {R"({"a":1,"a":2})", R"({"a":2})", true},
        {R"({"a":"x"})", R"({"A":"x"})", false},
        {R"({})", "[]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(approval_json_equal(parse(c.a), parse(c.b)), c.equal) << c.a << " " << c.b;
        // Each pair is checked both ways, so the relation must be symmetric.
        EXPECT_EQ(approval_json_equal(parse(c.b), parse(c.a)), c.equal) << c.b << " " << c.a;
    }
}

}  // namespace
}  // namespace ombrevale::bitcoin
