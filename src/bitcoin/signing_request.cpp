/*
 * Reads the two signing requests the wallet is asked to sign from an already parsed JSON value.
 * Each deserialize starts from a default record and gives json::read_record a table of member
 * name, required or defaulted flag, and destination. OV_TRY_VOID hands back the first JsonError
 * unchanged. The record is returned only once every entry has been read. Nothing is kept between
 * calls.
 */
#include "bitcoin/signing_request.h"

#include "primitives/json/record.h"

namespace ombrevale::btc {

using json::into;
using json::kDefaulted;
using json::kRequired;

// Command arguments arrive as an already parsed value, so both records use the
// policy of such values: names in bytewise order, the last repeat counting,
// unknown names skipped, and a long array refused by its length.

Expected<TransactionIntent, json::JsonError> TransactionIntent::deserialize(
    const json::Value& value) {
    TransactionIntent t;
    // The entries follow the struct's declaration order, which the array form uses as positions;
    // reordering them would shift every positional read and change which missing name is reported
    // first.
    OV_TRY_VOID(json::read_record(
        value, json::value_record("TransactionIntent"),
        {
            {"protocol_version", kRequired, into(t.protocol_version)},
            {"network", kRequired, into(t.network)},
            {"sender_wallet_id", kRequired, into(t.sender_wallet_id)},
            {"recipient", kRequired, into(t.recipient)},
            {"amount_sats", kRequired, into(t.amount_sats)},
            {"fee_bps", kRequired, into(t.fee_bps)},
            {"service_fee_sats", kRequired, into(t.service_fee_sats)},
            {"fee_rate_gbp_minor_per_btc", kRequired, into(t.fee_rate_gbp_minor_per_btc)},
            {"fee_exemption_revision", kDefaulted, into(t.fee_exemption_revision)},
            {"fee_exempt", kDefaulted, into(t.fee_exempt)},
            {"tier_id", kRequired, into(t.tier_id)},
            {"completion_delay_seconds", kRequired, into(t.completion_delay_seconds)},
            {"timing_text", kRequired, into(t.timing_text)},
            {"internal_fee_enabled", kRequired, into(t.internal_fee_enabled)},
            {"fee_policy_version", kRequired, into(t.fee_policy_version)},
            {"payment_intent_id", kRequired, into(t.payment_intent_id)},
            {"nonce", kRequired, into(t.nonce)},
            {"issued_at", kRequired, into(t.issued_at)},
            {"expires_at", kRequired, into(t.expires_at)},
        }));
    // Returned only when read_record succeeded, so a caller never sees a half-filled record.
    return t;
}

Expected<BitcoinWithdrawalIntent, json::JsonError> BitcoinWithdrawalIntent::deserialize(
    const json::Value& value) {
    BitcoinWithdrawalIntent w;
    // Every entry here is kRequired, so an object lacking any of the 17 names fails.
    OV_TRY_VOID(json::read_record(
        value, json::value_record("BitcoinWithdrawalIntent"),
        {
            {"protocol_version", kRequired, into(w.protocol_version)},
            {"network", kRequired, into(w.network)},
            {"sender_wallet_id", kRequired, into(w.sender_wallet_id)},
            {"recipient", kRequired, into(w.recipient)},
            {"amount_sats", kRequired, into(w.amount_sats)},
            {"fee_bps", kRequired, into(w.fee_bps)},
            {"payment_intent_id", kRequired, into(w.payment_intent_id)},
            {"nonce", kRequired, into(w.nonce)},
            {"issued_at", kRequired, into(w.issued_at)},
            {"expires_at", kRequired, into(w.expires_at)},
            {"quote_id", kRequired, into(w.quote_id)},
            {"tier_id", kRequired, into(w.tier_id)},
            {"policy_version", kRequired, into(w.policy_version)},
            {"service_fee_sats", kRequired, into(w.service_fee_sats)},
            {"network_fee_sats", kRequired, into(w.network_fee_sats)},
            {"service_fee_cap_gbp_minor", kRequired, into(w.service_fee_cap_gbp_minor)},
            {"fee_rate_gbp_minor_per_btc", kRequired, into(w.fee_rate_gbp_minor_per_btc)},
        }));
    return w;
}

}  // namespace ombrevale::btc
