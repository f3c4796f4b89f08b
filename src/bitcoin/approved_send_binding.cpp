/*
 * Decides whether the send binding JSON the user confirmed agrees with an approval payload that
 * has not yet been verified. match_binding_to_approval parses both and derives the debit and
 * service fee with approval_amounts. It then dispatches on the binding's kind to the noncustodial
 * rule or the balance-route rule. An amount that cannot be read becomes nullopt and carries
 * through add, so any comparison that depends on it fails. The balance route gathers its binding
 * amounts into RouteAmounts and checks the arithmetic of the chosen direction before the checks
 * shared by both directions.
 */
#include "bitcoin/approved_send_binding.h"

#include <algorithm>

#include "primitives/encoding/ascii.h"
#include "primitives/encoding/base64.h"
#include "server_auth/canonical_json.h"
#include "server_auth/send_binding.h"

namespace ombrevale::bitcoin {
namespace {

using Amount = std::optional<std::uint64_t>;

// a + b, or none when either is none or the sum does not fit.
Amount add(Amount a, Amount b) {
    std::uint64_t sum = 0;
    // Checked addition: for example, UINT64_MAX + 1 gives nullopt instead of wrapping to 0.
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
    return sum;
}

// A comparison with no amount fails.
bool equal(Amount a, std::uint64_t b) {
    return a && *a == b;
}
bool equal(Amount a, Amount b) {
    return a && b && *a == *b;
}
bool positive(Amount a) {
    return a && *a > 0;
}
bool none_or_zero(Amount a) {
    // Treats an absent amount like 0; it is used only for the contribution split, where p and c
    // are optional.
    return !a || *a == 0;
}

Amount amount(const json::Value& binding, std::string_view name) {
    return server_auth::json_decimal_u64(binding, name);
}

bool text_equals(const json::Value& binding, std::string_view name, std::string_view expected) {
    const json::Value* v = binding.find(name);
    // Only a JSON string matches, so a numeric member never equals its decimal text.
    return v != nullptr && v->is_string() && v->as_string() == expected;
}

bool text_equals_ignoring_case(const json::Value& binding, std::string_view name,
                               std::string_view expected) {
    const json::Value* v = binding.find(name);
    return v != nullptr && v->is_string() &&
           encoding::equal_ignoring_ascii_case(v->as_string(), expected);
}

bool member_equals(const json::Value& binding, std::string_view name, const json::Value& expected) {
    const json::Value* v = binding.find(name);
    return v != nullptr && approval_json_equal(*v, expected);
}

std::size_t count_with_role(const ApprovalPayload& payload, std::string_view role) {
    return static_cast<std::size_t>(std::ranges::count_if(
        payload.outputs, [role](const ApprovalOutput& o) { return o.role == role; }));
}

const ApprovalOutput* first_with_role(const ApprovalPayload& payload, std::string_view role) {
    const auto it = std::ranges::find_if(
        payload.outputs, [role](const ApprovalOutput& o) { return o.role == role; });
    // The pointer refers into payload.outputs and stays valid only while the payload lives.
    return it == payload.outputs.end() ? nullptr : &*it;
}

// The balance-route amounts of the binding and the payload.
struct RouteAmounts {
    Amount a, f, n, m, t, p, c, w, u;
    std::uint64_t miner_fee = 0;  // F
    // r; 0 without a reserve output, which the common rules refuse anyway.
    std::uint64_t reserve = 0;
};

bool mainnet_to_private_holds(const json::Value& binding, const RouteAmounts& x) {
    const Amount s = add(x.a, x.f);
    if (!s) return false;
    // Example: n 300, m 500 and F 250 pass; F 301 fails because it exceeds n.
    if (!x.n || !x.m || *x.n < 1 || *x.n > *x.m) return false;
    if (x.miner_fee < 1 || x.miner_fee > *x.n) return false;
    for (const std::string_view name : {"privateContributionSats", "mainnetContributionSats"}) {
        // An absent contribution member is allowed, but one that is present and unreadable, such
        // as "abc", fails the whole rule.
        if (binding.find(name) != nullptr && !amount(binding, name)) return false;
    }
    // No private contribution: with a 10000 and f 100, S is 10100, and the reserve output must
    // then be exactly 10100.
    if (none_or_zero(x.p)) {
        if (!none_or_zero(x.c) || *s != x.reserve) return false;
    } else {
        // Split funding: p 6000 and c 4100 sum to S 10100, so the reserve must be 4100, u must
        // equal n, and w must be 0.
        if (!equal(add(x.p, x.c), s) || !equal(x.c, x.reserve)) return false;
        if (!equal(x.u, x.n) || !equal(x.w, 0)) return false;
    }
    const Amount total = add(s, x.n);
    // When S + n overflows, t must be absent instead of failing outright.
    return total ? equal(x.t, total) : !x.t;
}

bool mixed_to_mainnet_holds(const RouteAmounts& x) {
    if (!positive(x.p) || !positive(x.c) || !positive(x.w) || !positive(x.u) || !positive(x.t)) {
        return false;
    }
    // Dereferencing u is safe here because positive(x.u) was checked above.
    if (x.miner_fee < 1 || x.miner_fee > *x.u) return false;
    if (!equal(x.n, x.w) || !equal(x.m, x.n)) return false;
    const Amount contributions = add(x.p, x.c);
    // Example: a 9800, f 100 and n 200 give 10100, which must equal p + c; t must then be 10100 +
    // u.
    if (!contributions || !equal(add(add(x.a, x.f), x.n), contributions)) return false;
    if (!equal(x.t, add(contributions, x.u))) return false;
    return equal(x.c, x.reserve);
}

}  // namespace

bool approval_json_equal(const json::Value& a, const json::Value& b) {
    using Kind = json::Value::Kind;
    // Kinds are compared first, so null never equals false or 0.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return a.as_bool() == b.as_bool();
        case Kind::String:
            return a.as_string() == b.as_string();
        case Kind::Number:
            // Integers whose number kinds differ are unequal even when their magnitudes match.
            if (!a.is_integer() || !b.is_integer() || a.number_kind() != b.number_kind()) {
                return false;
            }
            return a.number_kind() == json::Value::NumberKind::U64 ? a.as_u64() == b.as_u64()
                                                                   : a.as_i64() == b.as_i64();
        case Kind::Array:
            // Sequences of different lengths are unequal.
            return std::ranges::equal(a.elements(), b.elements(), approval_json_equal);
        case Kind::Object: {
            // Each object becomes a canonical member list, and the lists are compared pair by
            // pair, so extra or missing members fail.
            const auto x = server_auth::canonical_members(a);
            const auto y = server_auth::canonical_members(b);
            return std::ranges::equal(x, y, [](const auto& p, const auto& q) {
                return p.first == q.first && approval_json_equal(*p.second, *q.second);
            });
        }
    }
    return false;
}

Result<ApprovalAmounts> approval_amounts(const ApprovalPayload& payload) {
    ApprovalAmounts amounts;
    for (const ApprovalInput& input : payload.inputs) {
        // Accumulates the input total with overflow detection; overflow returns error 9, not a
        // mismatch.
        if (__builtin_add_overflow(amounts.input_total, input.amount_sats, &amounts.input_total)) {
            return unexpected(invalid_signing_request());
        }
    }
    const std::uint64_t change = payload.change ? payload.change->amount_sats : 0;
    // Example: inputs 50000 and 30000 with change 20000 give a debit of 60000; a change of 90000
    // returns error 9.
    if (change > amounts.input_total) return unexpected(invalid_signing_request());
    amounts.debit = amounts.input_total - change;
    // Takes only the first service_fee output; the noncustodial rule separately refuses more than
    // one.
    if (const ApprovalOutput* fee = first_with_role(payload, "service_fee")) {
        amounts.service_fee = fee->amount_sats;
    }
    return amounts;
}

Result<bool> noncustodial_binding_matches(const json::Value& binding,
                                          const ApprovalPayload& payload,
                                          const ApprovalAmounts& amounts) {
    const ApprovalOutput* recipient = first_with_role(payload, "recipient");
    // A missing recipient is error 9 rather than a mismatch, because the recipient's address and
    // amount are needed below.
    if (recipient == nullptr) return unexpected(invalid_signing_request());
    // An ordinary payment pays one recipient and at most one service fee; a
    // reserve output funds a balance route. Any other shape is refused,
    // whatever its binding lists, so the debit the user saw is all that
    // leaves the wallet.
    return count_with_role(payload, "recipient") == 1 &&
           count_with_role(payload, "service_fee") <= 1 &&
           count_with_role(payload, "reserve_funding") == 0 &&
           text_equals(binding, "walletId", payload.wallet_id) &&
           text_equals(binding, "approvalId", payload.approval_id) &&
           text_equals_ignoring_case(binding, "psbtSha256", payload.psbt_sha256) &&
           text_equals(binding, "recipient", recipient->address) &&
           equal(amount(binding, "amountSats"), recipient->amount_sats) &&
           equal(amount(binding, "totalDebitSats"), amounts.debit) &&
           equal(amount(binding, "serviceFeeSats"), amounts.service_fee) &&
           equal(amount(binding, "networkFeeSats"), payload.miner_fee_sats) &&
           equal(amount(binding, "policyVersion"), payload.policy_version) &&
           equal(amount(binding, "maximum"), payload.maximum) &&
           member_equals(binding, "outputs", approval_outputs_to_value(payload.outputs)) &&
           member_equals(binding, "change", approval_change_to_value(payload.change));
}

bool balance_route_binding_matches(const json::Value& binding, const ApprovalPayload& payload,
                                   const ApprovalAmounts& amounts) {
    // r is the first reserve output's amount, or 0 when there is none; the later size check then
    // refuses that case.
    const auto reserves = reserve_funding_outputs(payload.outputs);
    RouteAmounts x{amount(binding, "amountSats"),
                   amount(binding, "serviceFeeSats"),
                   amount(binding, "networkFeeSats"),
                   amount(binding, "maxFeeSats"),
                   amount(binding, "totalDebitSats"),
                   amount(binding, "privateContributionSats"),
                   amount(binding, "mainnetContributionSats"),
                   amount(binding, "withdrawalMinerFeeSats"),
                   amount(binding, "fundingFeeMaxSats"),
                   payload.miner_fee_sats,
                   reserves.empty() ? 0 : reserves.front().get().amount_sats};

    bool direction_holds = false;
    // Any other routeDirection, or a missing one, leaves the rule false.
    if (text_equals(binding, "routeDirection", "MAINNET_TO_PRIVATE")) {
        direction_holds = mainnet_to_private_holds(binding, x);
    } else if (text_equals(binding, "routeDirection", "MIXED_TO_MAINNET")) {
        direction_holds = mixed_to_mainnet_holds(x);
    }
    // Example: r 10100 and F 250 require a debit D of 10350, so the inputs minus change may fund
    // only the reserve and the miner fee.
    return direction_holds && reserves.size() == 1 && x.reserve > 0 &&
           payload.outputs.size() == 1 && payload.maximum == 0 &&
           text_equals(binding, "walletId", payload.wallet_id) &&
           text_equals(binding, "network", payload.network) &&
           equal(amount(binding, "policyVersion"), payload.policy_version) &&
           equal(add(x.reserve, x.miner_fee), amounts.debit);
}

Result<std::string> match_binding_to_approval(std::string_view binding_text,
                                              const ApprovalEnvelope& envelope) {
    // A binding text that does not parse ends the call with that error before the envelope is
    // decoded.
    OV_TRY(const json::Value binding, server_auth::read_binding_json(binding_text));
    const auto payload_bytes = encoding::base64_decode(envelope.payload_base64);
    if (!payload_bytes) return unexpected(invalid_signing_request());
    const auto payload = ApprovalPayload::deserialize(*payload_bytes);
    if (!payload) return unexpected(invalid_signing_request());
    OV_TRY(const ApprovalAmounts amounts, approval_amounts(*payload));

    // The kind is read only after the payload and amounts are checked, so a payload fault is
    // reported before a binding-shape fault.
    const json::Value* kind = binding.find("kind");
    if (!binding.is_object() || kind == nullptr || !kind->is_string()) {
        return unexpected(invalid_signing_request());
    }
    bool matches = false;
    if (kind->as_string() == "noncustodial") {
        // The noncustodial rule's error 9 for a missing recipient passes straight through OV_TRY.
        OV_TRY(matches, noncustodial_binding_matches(binding, *payload, amounts));
    } else if (kind->as_string() == "balance_route") {
        matches = balance_route_binding_matches(binding, *payload, amounts);
    }
    if (!matches)
        return unexpected(SecurityError::invalid_bitcoin_psbt(std::string(kBindingMismatchDetail)));
    // Returns the kind copied from the binding, which the send authorisation must then carry.
    return std::string(kind->as_string());
}

}  // namespace ombrevale::bitcoin
