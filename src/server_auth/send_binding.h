// The send binding: the JSON text, composed by the wallet service, of the send
// the user confirmed. The core reduces it to the binding hash, reads single
// members of it, and checks a balance-route payload against it. Nothing here
// keeps state; only validate_send_binding reads a clock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/json/value.h"
#include "security/security_error.h"

namespace ombrevale::server_auth {

inline constexpr std::string_view kBindingHashTag = "OMBREVALE-BITCOIN-SEND-AUTH-BINDING-v1";

// The program's general JSON reading of a binding or payload text: one value,
// only whitespace around it, at most 127 levels of arrays and objects;
// integers without fraction or exponent as u64 (or i64 when negative) when
// they fit, every other number (fraction, exponent, "-0", beyond 64 bits) as
// a double. A repeated key stays in the value; every reader here takes its
// last occurrence. Not JSON: InvalidSigningRequest (9).
Result<json::Value> read_binding_json(std::string_view text);

// SHA-256 over kBindingHashTag, a line feed and canonical_json(binding), as
// 64 lowercase hex digits.
std::string binding_hash_of(const json::Value& binding);
// read_binding_json then binding_hash_of: texts that differ only in
// whitespace, member order, repeated keys overridden later or string escapes
// have one hash. Not JSON: InvalidSigningRequest (9).
Result<std::string> binding_hash(std::string_view binding_text);

// The binding's expiry in Unix milliseconds, from its member `expiresAt`:
// a JSON integer 0..10000000000 counts as whole seconds (times 1000); a
// string is read as an RFC 3339 date-time with offset (rfc3339.h). nullopt
// when the binding is no object, the member is absent, or it is anything else
// (a larger or negative integer, a fraction or exponent, another text or
// type).
std::optional<std::int64_t> parse_binding_expiry(const json::Value& binding);

// The amount in member `name` of `object`: a JSON integer 0..2^64-1, or a
// string of one optional "+" and one or more ASCII digits whose value fits in
// 64 bits (leading zeros allowed). nullopt for anything else: absent, not an
// object, negative, fraction or exponent, "", "+", "-1", other characters,
// overflow.
std::optional<std::uint64_t> json_decimal_u64(const json::Value& object, std::string_view name);

// Equality of two JSON values as the general reader sees them: same kind;
// booleans and strings (bytes) equal; numbers of the same kind (u64, i64 or
// double) and equal value; arrays element by element; objects with the same
// distinct keys whose last values are equal, in any order.
[[nodiscard]] bool same_json_value(const json::Value& a, const json::Value& b);

// Checks the canonical payload a balance-route authorisation signs against
// the binding. Succeeds only when all of these hold, else
// InvalidSigningRequest (9), changing nothing:
//  1. the payload text is JSON (read_binding_json);
//  2. the binding's `network` is "signet", "mainnet" or "regtest" (the
//     payload must then say "signet", "bitcoin" or "regtest");
//  3. the wall clock reads at or after 1970 (now, Unix milliseconds);
//  4. the payload's `expiresAt` is whole seconds (a JSON integer or "+"/digit
//     text within 64 bits) whose milliseconds fit in 64 bits, lie after now
//     and no later than now + 900000;
//  5. `psbtHash`, `outputsPolicyHash`, `changePolicyHash` are each 64 hex
//     digits, either case;
//  6. when the binding has `operationId`, the payload has an equal one;
//  7. when the binding has `customerPolicySha256`, it is a string equal,
//     ignoring ASCII case, to the hex SHA-256 of the payload text as received;
//  8. the payload's `version` is the integer 1 and its `kind` "customer";
//  9. the binding's `routeDirection` is "MIXED_TO_MAINNET" or
//     "PRIVATE_TO_MAINNET";
// 10. `walletId` is absent from both or equal in both; likewise `recipient`;
// 11. the payload's `network` is the string expected by step 2;
// 12. the payload's `amountSats` is a non-zero amount (json_decimal_u64)
//     equal to the binding's; likewise `maxFeeSats`;
// 13. the payload's `maxFeeRateSatVb` is an amount from 1 to 20;
// 14. the payload's `customerPublicKey` equals the device public key's hex,
//     ignoring ASCII case;
// 15. the payload's `operationId` is a non-empty string.
// Equality of members is same_json_value.
Result<void> validate_send_binding(std::string_view canonical_payload, const json::Value& binding,
                                   const crypto::Ed25519PublicKey& device_public_key,
                                   const Clock& clock);

}  // namespace ombrevale::server_auth
