// How the send the user confirmed (the send binding) must agree with the
// wallet service's approval of a PSBT before the send authorisation is even
// looked at. The approval's payload is read here WITHOUT its signature being
// verified: this only decides whether the request is worth spending the
// capability on. sign_approved_psbt verifies the signature afterwards.
//
// Binding members are read two ways: a text member must be present and a
// JSON string; an amount member is read with json_decimal_u64 (a
// non-negative JSON integer, or "+"/digit text, within 64 bits), and a
// comparison with no amount fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bitcoin/approval.h"
#include "primitives/json/value.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

// The detail of SecurityError 20 for every member that disagrees; it never
// says which.
inline constexpr std::string_view kBindingMismatchDetail =
    "approved transaction does not match the authorized send binding";

// Equality of a binding member and a value rebuilt from the approval: same
// kind; strings byte for byte; numbers only when both are integers (no
// fraction, no exponent) of the same value, so 150 never equals 150.0 nor
// the text "150"; arrays element by element in order; objects with the same
// member names (a repeated name counting once, with its last value) and
// equal values, in any order.
[[nodiscard]] bool approval_json_equal(const json::Value& a, const json::Value& b);

// The amounts the rules compare, taken from the payload.
struct ApprovalAmounts {
    std::uint64_t input_total = 0;  // sum of the inputs' amountSats
    std::uint64_t debit = 0;        // input_total minus the change (0 without one)
    std::uint64_t service_fee = 0;  // first "service_fee" output, 0 without one
};

// InvalidSigningRequest (9) when the inputs' sum exceeds 64 bits or the
// change is larger than that sum.
Result<ApprovalAmounts> approval_amounts(const ApprovalPayload& payload);

// The rule of an ordinary payment. InvalidSigningRequest (9) when the
// payload has no "recipient" output. Otherwise true when the payload has
// exactly one "recipient" output R, at most one "service_fee" output and no
// "reserve_funding" output (those belong to a balance route's funding), and
// every row holds:
//   `walletId`, `approvalId` (texts) equal the payload's, byte for byte;
//   `psbtSha256` (text) has the payload's length and equals it ignoring
//     ASCII letter case;
//   `recipient` (text) equals R's address;
//   `amountSats`, `totalDebitSats`, `serviceFeeSats`, `networkFeeSats`,
//     `policyVersion`, `maximum` (amounts) equal R's amount, the debit, the
//     service fee, `minerFeeSats`, `policyVersion` and `maximum`;
//   `outputs` and `change` are present and approval_json_equal to
//     approval_outputs_to_value and approval_change_to_value (null without
//     change).
// `network` is not read.
Result<bool> noncustodial_binding_matches(const json::Value& binding,
                                          const ApprovalPayload& payload,
                                          const ApprovalAmounts& amounts);

// The rule of a balance route, moving mainnet funds to the wallet service's
// reserve. With a, f, n, m, t, p, c, w, u the binding's amounts
// `amountSats`, `serviceFeeSats`, `networkFeeSats`, `maxFeeSats`,
// `totalDebitSats`, `privateContributionSats`, `mainnetContributionSats`,
// `withdrawalMinerFeeSats`, `fundingFeeMaxSats` (each possibly no amount), F
// the payload's `minerFeeSats`, D the debit and r the amount of the first
// "reserve_funding" output; S = a + f. Every sum is unsigned 64-bit and one
// that does not fit fails, unless said otherwise. True when `routeDirection`
// is the string
//   "MAINNET_TO_PRIVATE": a, f amounts and S fits; n, m amounts with
//     1 <= n <= m and 1 <= F <= n; each of `privateContributionSats` and
//     `mainnetContributionSats` that is present is an amount; when p is none
//     or 0, c is none or 0 and r = S; when p > 0, c is an amount, p + c = S,
//     r = c, u = n and w = 0; when S + n fits, t = S + n, and when it does
//     not, t is none;
//   "MIXED_TO_MAINNET": p, c, w, u, t amounts, each > 0; 1 <= F <= u;
//     n = w and m = n; a, f amounts with S + n = p + c; t = p + c + u;
//     r = c;
// and then, for both: exactly one reserve output, r > 0, and no other
// output; `maximum` is 0; `walletId` and `network` (texts) equal the
// payload's byte for byte; `policyVersion` (amount) equals the payload's;
// r + F = D.
[[nodiscard]] bool balance_route_binding_matches(const json::Value& binding,
                                                 const ApprovalPayload& payload,
                                                 const ApprovalAmounts& amounts);

// Compares the binding text with the envelope's unverified payload and
// returns the binding's `kind` ("noncustodial" or "balance_route"), which
// the send authorisation must then carry. In order, the first failure ending
// the call:
//   the binding text is not JSON: 9;
//   `payloadBase64` is not standard padded Base64, or its bytes are no
//     ApprovalPayload: 9 (the envelope's signature is not looked at);
//   approval_amounts: 9;
//   the binding is not an object whose `kind` is a string: 9;
//   `kind` "noncustodial": noncustodial_binding_matches (its 9 passes);
//   `kind` "balance_route": balance_route_binding_matches;
//   a rule that does not hold, or any other kind: SecurityError 20 with
//     kBindingMismatchDetail.
Result<std::string> match_binding_to_approval(std::string_view binding_text,
                                              const ApprovalEnvelope& envelope);

}  // namespace ombrevale::bitcoin
