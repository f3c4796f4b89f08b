// How a send binding must describe the request an authorised signing
// operation signs: a private transfer, a pooled withdrawal or a
// balance-route payload. Pure checks over the parsed binding; the core runs
// them before it lets the send authorisation consume the capability.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bitcoin/signing_request.h"
#include "primitives/json/value.h"

namespace ombrevale::bitcoin {

// The largest canonical payload a balance-route authorisation signs.
inline constexpr std::size_t kMaxCanonicalPayloadBytes = 16384;

// The total a private transfer debits: `amount_sats` + `service_fee_sats`,
// each read as an unsigned 128-bit number (one optional "+", then one or more
// ASCII digits, no overflow), added without overflow, written in decimal
// without sign or leading zeros. nullopt when either text is no such number
// or the sum overflows.
std::optional<std::string> total_debit_text(std::string_view amount_sats,
                                            std::string_view service_fee_sats);

// True when the binding describes this private transfer, checking in this
// order: `kind` is "private"; `walletId`, `network`, `recipient`,
// `amountSats` are strings equal to the intent's sender_wallet_id, network,
// recipient, amount_sats; `feeBps` is a non-negative JSON integer equal to
// fee_bps; `serviceFeeSats` a string equal to service_fee_sats;
// `networkFeeSats` exactly the string "0"; `totalDebitSats` the string
// `total_debit`; `feeExemptionRevision` a string equal to the intent's
// revision when it has one, else absent or not a string; `feeExempt` a
// boolean equal to the intent's flag when it has one, else absent or not a
// boolean; `tierId` a string equal to tier_id; `completionDelaySeconds` a
// non-negative JSON integer equal to completion_delay_seconds; `timingText`
// a string equal to timing_text; `internalFeeEnabled` a boolean equal to
// internal_fee_enabled; `policyVersion`, `paymentIntentId`, `nonce`,
// `issuedAt` strings equal to fee_policy_version, payment_intent_id, nonce,
// issued_at; `intentDigest` a string equal to `intent_digest`. Texts compare
// byte for byte; a repeated member counts with its last value; a binding
// that is no object matches nothing.
[[nodiscard]] bool private_binding_matches(const json::Value& binding,
                                           const btc::TransactionIntent& intent,
                                           std::string_view intent_digest,
                                           std::string_view total_debit);

// True when, in this order: `kind` is "pooled"; `walletId`, `recipient`,
// `amountSats` are strings equal to the intent's sender_wallet_id,
// recipient, amount_sats; `intentDigest` a string equal to `intent_digest`.
// No other member is looked at.
[[nodiscard]] bool pooled_binding_matches(const json::Value& binding,
                                          const btc::BitcoinWithdrawalIntent& intent,
                                          std::string_view intent_digest);

// True when the binding's `walletId` (no text when absent or not a string)
// and the bound server wallet id (no text when none is bound) are both no
// text, or both texts and equal byte for byte.
[[nodiscard]] bool binding_wallet_matches_bound(
    const json::Value& binding, std::optional<std::string_view> bound_server_wallet_id);

}  // namespace ombrevale::bitcoin
