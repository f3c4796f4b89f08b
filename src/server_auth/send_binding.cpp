/*
 * Parses and hashes a send binding and validates a customer payload against it. binding_hash_of
 * digests a tag and the binding's canonical_json text, and parse_binding_expiry reads expiresAt as
 * whole seconds or an RFC 3339 text. json_decimal_u64 accepts an amount as a JSON integer or a
 * decimal string, and same_json_value compares parsed values structurally. validate_send_binding
 * parses the payload, maps the binding's network onto the payload's name and checks the payload
 * expiry against the clock. It then compares member by member, refusing with the one
 * invalid_signing_request error at the first mismatch.
 */
#include "server_auth/send_binding.h"

#include <chrono>
#include <limits>

#include "primitives/crypto/hash.h"
#include "primitives/encoding/ascii.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/reader.h"
#include "server_auth/canonical_json.h"
#include "server_auth/rfc3339.h"

namespace ombrevale::server_auth {
namespace {

// Whole seconds up to this count as an expiry in seconds; the wallet service
// writes seconds, and this bound (year 2286) keeps the product far from
// overflow.
constexpr std::uint64_t kMaxExpirySeconds = 10000000000ULL;
constexpr std::int64_t kMaxPayloadLifetimeMs = 900000;  // 15 minutes
constexpr std::uint64_t kMaxFeeRateSatVb = 20;

using encoding::equal_ignoring_ascii_case;

// Length is checked before decoding, so only 64-character texts reach hex_decode, which decides
// what counts as a hex digit.
bool is_hex64(const json::Value* v) {
    if (v == nullptr || !v->is_string() || v->as_string().size() != 64) return false;
    return encoding::hex_decode(v->as_string()).has_value();
}

bool is_string(const json::Value* v, std::string_view text) {
    return v != nullptr && v->is_string() && v->as_string() == text;
}

// A decimal text of one optional "+" and digits, within 64 bits.
std::optional<std::uint64_t> decimal_text_u64(std::string_view text) {
    // One leading "+" is dropped: "+42" gives 42, while "++42", "-1", "+" and "" are refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying: at value 1844674407370955161 the digit 5 still fits, giving
        // 18446744073709551615, the largest uint64, while 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Both absent, or both present and equal.
bool same_optional_member(const json::Value& a, const json::Value& b, std::string_view name) {
    const json::Value* x = a.find(name);
    const json::Value* y = b.find(name);
    // x == y here holds only when both are null, so a member present on one side alone fails.
    if (x == nullptr || y == nullptr) return x == y;
    return same_json_value(*x, *y);
}

// The payload's amount is non-zero and the binding's is the same amount.
bool same_nonzero_amount(const json::Value& payload, const json::Value& binding,
                         std::string_view name) {
    const auto mine = json_decimal_u64(payload, name);
    const auto theirs = json_decimal_u64(binding, name);
    // A zero payload amount fails even when the binding also says zero. Each side may be a number
    // or a decimal string, so 1500 and "1500" match.
    return mine && *mine != 0 && theirs && *theirs == *mine;
}

// The payload's expiry lies after now and at most 15 minutes ahead.
bool payload_expiry_in_window(const json::Value& payload, std::int64_t now_ms) {
    const auto seconds = json_decimal_u64(payload, "expiresAt");
    // Guards the multiplication below against wrapping.
    if (!seconds || *seconds > std::numeric_limits<std::uint64_t>::max() / 1000) return false;
    const std::uint64_t expiry_ms = *seconds * 1000;
    const auto now = static_cast<std::uint64_t>(now_ms);
    // Example: now 1000000 ms accepts expiresAt 1001 through 1900 seconds; 1000 is not after now,
    // and 1901 is past 15 minutes.
    return expiry_ms > now && expiry_ms <= now + kMaxPayloadLifetimeMs;
}

}  // namespace

Result<json::Value> read_binding_json(std::string_view text) {
    auto parsed = json::parse(text);
    // The parser's message is dropped in favour of the single invalid_signing_request error.
    if (!parsed) return unexpected(invalid_signing_request());
    return std::move(*parsed);
}

std::string binding_hash_of(const json::Value& binding) {
    crypto::Sha256Stream hash;
    // The hash covers the re-serialised parsed value rather than the received bytes.
    hash.update(kBindingHashTag).update("\n").update(canonical_json(binding));
    return encoding::hex_lower(hash.finish());
}

Result<std::string> binding_hash(std::string_view binding_text) {
    OV_TRY(const json::Value binding, read_binding_json(binding_text));
    return binding_hash_of(binding);
}

std::optional<std::int64_t> parse_binding_expiry(const json::Value& binding) {
    const json::Value* expires = binding.find("expiresAt");
    if (expires == nullptr) return std::nullopt;
    // Only an unsigned JSON integer counts as seconds: 1700000000 gives 1700000000000. Negative
    // values, fractions and anything above 10000000000 are refused, and a string goes to the RFC
    // 3339 reader.
    if (expires->is_number() && expires->number_kind() == json::Value::NumberKind::U64) {
        if (expires->as_u64() > kMaxExpirySeconds) return std::nullopt;
        return static_cast<std::int64_t>(expires->as_u64()) * 1000;
    }
    if (expires->is_string()) return rfc3339_to_unix_ms(expires->as_string());
    return std::nullopt;
}

std::optional<std::uint64_t> json_decimal_u64(const json::Value& object, std::string_view name) {
    const json::Value* v = object.find(name);
    if (v == nullptr) return std::nullopt;
    if (v->is_number() && v->number_kind() == json::Value::NumberKind::U64) return v->as_u64();
    if (v->is_string()) return decimal_text_u64(v->as_string());
    return std::nullopt;
}

bool same_json_value(const json::Value& a, const json::Value& b) {
    using Kind = json::Value::Kind;
    using NumberKind = json::Value::NumberKind;
    // Kinds must match first, so 1 and "1" differ here although json_decimal_u64 reads both as 1;
    // numbers of different NumberKind differ too.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return a.as_bool() == b.as_bool();
        case Kind::String:
            return a.as_string() == b.as_string();
        case Kind::Number:
            if (a.number_kind() != b.number_kind()) return false;
            switch (a.number_kind()) {
                case NumberKind::U64:
                    return a.as_u64() == b.as_u64();
                case NumberKind::I64:
                    return a.as_i64() == b.as_i64();
                case NumberKind::F64:
                    return a.as_double() == b.as_double();
            }
            return false;
        case Kind::Array: {
            const auto& x = a.elements();
            const auto& y = b.elements();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_json_value(x[i], y[i])) return false;
            }
            return true;
        }
        case Kind::Object: {
            // Objects are compared as canonical_members sequences, pair by pair, name then value.
            const auto x = canonical_members(a);
            const auto y = canonical_members(b);
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (x[i].first != y[i].first || !same_json_value(*x[i].second, *y[i].second)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

Result<void> validate_send_binding(std::string_view canonical_payload, const json::Value& binding,
                                   const crypto::Ed25519PublicKey& device_public_key,
                                   const Clock& clock) {
    // The payload is parsed from canonical_payload, and the same text is hashed below for
    // customerPolicySha256.
    OV_TRY(const json::Value payload, read_binding_json(canonical_payload));

    std::string_view payload_network;
    // The binding's "mainnet" must appear as "bitcoin" in the payload, while "signet" and
    // "regtest" keep their names. Any other network is refused before the clock is read.
    if (is_string(binding.find("network"), "signet")) {
        payload_network = "signet";
    } else if (is_string(binding.find("network"), "mainnet")) {
        payload_network = "bitcoin";
    } else if (is_string(binding.find("network"), "regtest")) {
        payload_network = "regtest";
    } else {
        return unexpected(invalid_signing_request());
    }

    const auto now_ms = unix_ms_of(clock.wall_now());
    if (!now_ms) return unexpected(invalid_signing_request());
    if (!payload_expiry_in_window(payload, *now_ms)) return unexpected(invalid_signing_request());

    // Each of the three hashes must be a 64-character hex string.
    for (const std::string_view hash : {"psbtHash", "outputsPolicyHash", "changePolicyHash"}) {
        if (!is_hex64(payload.find(hash))) return unexpected(invalid_signing_request());
    }

    // Checked only when the binding carries operationId, and then structurally, so a number in one
    // and a string in the other differ.
    if (const json::Value* operation = binding.find("operationId")) {
        const json::Value* theirs = payload.find("operationId");
        if (theirs == nullptr || !same_json_value(*operation, *theirs)) {
            return unexpected(invalid_signing_request());
        }
    }

    if (const json::Value* policy = binding.find("customerPolicySha256")) {
        // Digests the payload text exactly as passed in, not the parsed value, and compares
        // ignoring ASCII case.
        const std::string payload_hash = encoding::hex_lower(crypto::sha256(canonical_payload));
        if (!policy->is_string() || !equal_ignoring_ascii_case(policy->as_string(), payload_hash)) {
            return unexpected(invalid_signing_request());
        }
    }

    // Only the unsigned integer 1 passes; "1" as a string is refused.
    const json::Value* version = payload.find("version");
    if (version == nullptr || !version->is_number() ||
        version->number_kind() != json::Value::NumberKind::U64 || version->as_u64() != 1) {
        return unexpected(invalid_signing_request());
    }
    if (!is_string(payload.find("kind"), "customer")) return unexpected(invalid_signing_request());

    // Only these two binding route directions pass; the payload's is not consulted.
    const json::Value* direction = binding.find("routeDirection");
    if (!is_string(direction, "MIXED_TO_MAINNET") && !is_string(direction, "PRIVATE_TO_MAINNET")) {
        return unexpected(invalid_signing_request());
    }

    // walletId and recipient must each be absent from both or structurally equal.
    if (!same_optional_member(payload, binding, "walletId") ||
        !same_optional_member(payload, binding, "recipient")) {
        return unexpected(invalid_signing_request());
    }

    if (!is_string(payload.find("network"), payload_network))
        return unexpected(invalid_signing_request());

    if (!same_nonzero_amount(payload, binding, "amountSats") ||
        !same_nonzero_amount(payload, binding, "maxFeeSats")) {
        return unexpected(invalid_signing_request());
    }

    // Accepts 1 to 20 as either a number or a decimal string, "+5" included.
    const auto fee_rate = json_decimal_u64(payload, "maxFeeRateSatVb");
    if (!fee_rate || *fee_rate < 1 || *fee_rate > kMaxFeeRateSatVb)
        return unexpected(invalid_signing_request());

    // The device key is rendered as lowercase hex and compared ignoring ASCII case, so an
    // uppercase payload key still matches.
    const json::Value* customer_key = payload.find("customerPublicKey");
    if (customer_key == nullptr || !customer_key->is_string() ||
        !equal_ignoring_ascii_case(customer_key->as_string(),
                                   encoding::hex_lower(device_public_key))) {
        return unexpected(invalid_signing_request());
    }

    // Required even when the binding has no operationId to compare against.
    const json::Value* operation_id = payload.find("operationId");
    if (operation_id == nullptr || !operation_id->is_string() ||
        operation_id->as_string().empty()) {
        return unexpected(invalid_signing_request());
    }
    return {};
}

}  // namespace ombrevale::server_auth
