// The canonical texts of the two payment intents, their digest and the
// transaction key's signature over them. Pure functions: no state, no lock,
// no file; the key is read, never copied out.
//
// A text is lines joined by single line feeds, with none after the last and
// no other line break (CR, VT, FF, U+0085, U+2028, U+2029) anywhere. Each
// line but the withdrawal's first is a fixed key, "=" and the value: texts as
// received (no escaping, quoting, trimming or case change), integers in plain
// decimal, flags "true"/"false".
#pragma once

#include <string>
#include <string_view>

#include "bitcoin/signing_request.h"
#include "primitives/crypto/ed25519.h"
#include "security/security_error.h"

namespace ombrevale::btc {

// "0", or ASCII digits without a leading zero. No sign, space or other
// character; no length limit; the empty text is not one.
[[nodiscard]] bool is_canonical_decimal(std::string_view text);
// ASCII digits without a leading zero: a canonical decimal other than "0".
[[nodiscard]] bool is_positive_decimal(std::string_view text);

// The private-payment text. Refuses with InvalidSigningRequest (9), without
// saying which rule failed, unless, checked in this order:
//   protocol_version is 1; network is exactly "ombrevale-test"; fee_bps is at
//   most 10000; tier_id is 1 to 120 bytes; completion_delay_seconds is at
//   most 2592000; timing_text is 1 to 120 bytes; fee_policy_version,
//   amount_sats and fee_rate_gbp_minor_per_btc are positive decimals and
//   service_fee_sats a canonical decimal; fee_exemption_revision and
//   fee_exempt are both present or both none, and a present revision is a
//   positive decimal;
// and finally no text member holds a line break (LF, CR, VT, FF, U+0085,
// U+2028 or U+2029), so that no value can forge or move a line of the
// signed text for any reader.
// Lines: protocol, network, sender, recipient, amount_sats, fee_bps, then
// (with the exemption only) fee_exemption_revision and fee_exempt, then
// service_fee_sats, fee_rate_gbp_minor_per_btc, tier_id,
// completion_delay_seconds, timing_text, internal_fee_enabled,
// fee_policy_version, payment_intent, nonce, issued_at, expires_at: 17 lines,
// or 19 with the exemption. There is no tag line.
Result<std::string> transaction_intent_text(const TransactionIntent& intent);

// The withdrawal text. Refuses with InvalidSigningRequest (9) unless, in this
// order: network is "ombrevale-signet", "ombrevale-regtest" or
// "ombrevale-mainnet" (byte for byte); recipient is a base58check or segwit
// address of that Bitcoin network, of a standard kind (P2PKH, P2SH, P2WPKH,
// P2WSH or P2TR) and written exactly in its canonical form (so upper-case
// bech32 is refused); protocol_version is 1; fee_bps is 1 to 1000;
// amount_sats is a positive decimal; and finally no text member holds a
// line break (as above). The other members are not examined.
// Lines: "OMBREVALE-BITCOIN-" + "SIGNET"/"REGTEST"/"MAINNET" +
// "-WITHDRAWAL-v1", then protocol, network, sender, recipient, amount_sats,
// fee_bps, payment_intent, nonce, issued_at, expires_at, quote_id, tier_id,
// policy_version, service_fee_sats, network_fee_sats,
// service_fee_cap_gbp_minor, fee_rate_gbp_minor_per_btc: 18 lines.
Result<std::string> withdrawal_intent_text(const BitcoinWithdrawalIntent& intent);

// The intent digest the send binding carries as `intentDigest`: SHA-256 of
// the text's bytes as 64 lowercase hex digits.
std::string intent_digest(std::string_view intent_text);

// The transaction key's Ed25519 signature over the intent's text, as padded
// standard Base64 (88 characters). Deterministic. Builds the text afresh and
// returns its error unchanged, signing nothing, when it is refused.
Result<std::string> sign_transaction_intent(const crypto::Ed25519KeyPair& transaction_key,
                                            const TransactionIntent& intent);
Result<std::string> sign_withdrawal_intent(const crypto::Ed25519KeyPair& transaction_key,
                                           const BitcoinWithdrawalIntent& intent);

}  // namespace ombrevale::btc
