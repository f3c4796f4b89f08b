/*
 * Checks a parsed send binding member by member against a private transfer or a pooled withdrawal
 * intent, and computes the total-debit text for a private transfer. The public checks chain small
 * predicates with &&, so the first mismatch ends the check. Each predicate looks the member up
 * with find and needs both the right JSON type and the right value. The total debit parses both
 * decimal texts into 128-bit integers, adds them with an overflow guard and prints the sum in
 * decimal. private_binding_matches compares that text with totalDebitSats when the caller passes
 * it in.
 */
#include "bitcoin/intent_binding.h"

#include <algorithm>

namespace ombrevale::bitcoin {
namespace {

using U128 = unsigned __int128;

// Strips one leading '+' and then accepts only ASCII digits, so an empty text or a bare "+" gives
// nullopt. Leading zeros are accepted, so "007" reads as 7.
std::optional<U128> decimal_u128(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    constexpr U128 kMax = ~U128(0);
    U128 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<U128>(c - '0');
        // Checks before multiplying: value*10+digit fits only while value <= (kMax - digit)/10, so
        // the 128-bit arithmetic never wraps.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Emits digits least significant first, then reverses them. The do-while makes zero print as "0"
// rather than an empty string. Example: 305 pushes '5', '0', '3', which reverse to "305".
std::string decimal_text(U128 value) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    std::ranges::reverse(digits);
    return digits;
}

// A missing member, a member of another JSON type or a different string all give false. The
// comparison is whole-string equality.
bool is_text(const json::Value& binding, std::string_view name, std::string_view expected) {
    const json::Value* v = binding.find(name);
    return v != nullptr && v->is_string() && v->as_string() == expected;
}

bool is_flag(const json::Value& binding, std::string_view name, bool expected) {
    const json::Value* v = binding.find(name);
    return v != nullptr && v->is_bool() && v->as_bool() == expected;
}

// The number must be stored as the unsigned 64-bit kind, so an equal value held as another number
// kind does not match.
bool is_count(const json::Value& binding, std::string_view name, std::uint64_t expected) {
    const json::Value* v = binding.find(name);
    return v != nullptr && v->is_number() && v->number_kind() == json::Value::NumberKind::U64 &&
           v->as_u64() == expected;
}

// With the intent's value: the member must carry it. Without: the member
// must not be of that type at all.
bool optional_text_matches(const json::Value& binding, std::string_view name,
                           const std::optional<std::string>& expected) {
    if (expected) return is_text(binding, name, *expected);
    const json::Value* v = binding.find(name);
    // With no intent value, a member of another type, such as a number, still matches.
    return v == nullptr || !v->is_string();
}

bool optional_flag_matches(const json::Value& binding, std::string_view name,
                           const std::optional<bool>& expected) {
    if (expected) return is_flag(binding, name, *expected);
    const json::Value* v = binding.find(name);
    return v == nullptr || !v->is_bool();
}

}  // namespace

std::optional<std::string> total_debit_text(std::string_view amount_sats,
                                            std::string_view service_fee_sats) {
    const auto amount = decimal_u128(amount_sats);
    const auto fee = decimal_u128(service_fee_sats);
    // The sum is refused when amount exceeds the maximum minus fee, which is tested before adding
    // so it cannot wrap. Example: "0010" and "+5" parse to 10 and 5 and give "15".
    if (!amount || !fee || *amount > ~U128(0) - *fee) return std::nullopt;
    return decimal_text(*amount + *fee);
}

bool private_binding_matches(const json::Value& binding, const btc::TransactionIntent& intent,
                             std::string_view intent_digest, std::string_view total_debit) {
    // Stops at the first failing member in the listed order. Members not named here are ignored.
    // networkFeeSats is pinned to "0" whatever the intent holds.
    return is_text(binding, "kind", "private") &&
           is_text(binding, "walletId", intent.sender_wallet_id) &&
           is_text(binding, "network", intent.network) &&
           is_text(binding, "recipient", intent.recipient) &&
           is_text(binding, "amountSats", intent.amount_sats) &&
           is_count(binding, "feeBps", intent.fee_bps) &&
           is_text(binding, "serviceFeeSats", intent.service_fee_sats) &&
           is_text(binding, "networkFeeSats", "0") &&
           is_text(binding, "totalDebitSats", total_debit) &&
           optional_text_matches(binding, "feeExemptionRevision", intent.fee_exemption_revision) &&
           optional_flag_matches(binding, "feeExempt", intent.fee_exempt) &&
           is_text(binding, "tierId", intent.tier_id) &&
           is_count(binding, "completionDelaySeconds", intent.completion_delay_seconds) &&
           is_text(binding, "timingText", intent.timing_text) &&
           is_flag(binding, "internalFeeEnabled", intent.internal_fee_enabled) &&
           is_text(binding, "policyVersion", intent.fee_policy_version) &&
           is_text(binding, "paymentIntentId", intent.payment_intent_id) &&
           is_text(binding, "nonce", intent.nonce) &&
           is_text(binding, "issuedAt", intent.issued_at) &&
           is_text(binding, "intentDigest", intent_digest);
}

bool pooled_binding_matches(const json::Value& binding, const btc::BitcoinWithdrawalIntent& intent,
                            std::string_view intent_digest) {
    // Only these five members are compared, so a pooled binding may carry any other member.
    return is_text(binding, "kind", "pooled") &&
           is_text(binding, "walletId", intent.sender_wallet_id) &&
           is_text(binding, "recipient", intent.recipient) &&
           is_text(binding, "amountSats", intent.amount_sats) &&
           is_text(binding, "intentDigest", intent_digest);
}

bool binding_wallet_matches_bound(const json::Value& binding,
                                  std::optional<std::string_view> bound_server_wallet_id) {
    const json::Value* member = binding.find("walletId");
    const bool has_text = member != nullptr && member->is_string();
    // When either side lacks text, the result is true only if both lack it. Returning here means
    // as_string is reached only for a string member and a bound id. Example: an absent walletId
    // with no bound id gives true; an absent walletId with bound "w1" gives false.
    if (!has_text || !bound_server_wallet_id) return !has_text && !bound_server_wallet_id;
    return member->as_string() == *bound_server_wallet_id;
}

}  // namespace ombrevale::bitcoin
