// The two payment requests the web interface asks the wallet to sign, and
// how each is read from the command argument `intent`. The records hold no
// secret: plain texts, integers and flags. Their limits are enforced when the
// intent text is built (intent_text.h), not here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/result.h"

namespace ombrevale::btc {

// A private payment within the wallet service. Members in this order, which
// is also the position order of the array form.
struct TransactionIntent {
    std::uint8_t protocol_version = 0;
    std::string network;
    std::string sender_wallet_id;
    std::string recipient;
    std::string amount_sats;
    std::uint16_t fee_bps = 0;
    std::string service_fee_sats;
    std::string fee_rate_gbp_minor_per_btc;
    std::optional<std::string> fee_exemption_revision;  // absent or null: none
    std::optional<bool> fee_exempt;                     // absent or null: none
    std::string tier_id;
    std::uint32_t completion_delay_seconds = 0;
    std::string timing_text;
    bool internal_fee_enabled = false;
    std::string fee_policy_version;
    std::string payment_intent_id;
    std::string nonce;
    std::string issued_at;
    std::string expires_at;

    // Reads the record from a parsed value:
    // - an object: members visited in bytewise order of their names, the last
    //   of a repeated name counting (the parsed value keeps every occurrence);
    //   names matched exactly, others skipped whatever their value; then the
    //   first required member not seen, in declaration order, is "missing
    //   field `<name>`";
    // - an array: element i is member i + 1; fewer than 19 elements is
    //   "invalid length <n>, expected struct TransactionIntent with 19
    //   elements" (an array that stops before the two optional positions
    //   reports 10); more is "invalid length <n>, expected fewer elements in
    //   array";
    // - anything else: "invalid type: ..., expected struct TransactionIntent".
    // Text members must be JSON strings (any content); the integers JSON
    // integers without fraction or exponent within u8, u16 and u32 (negative
    // or wider: invalid value; fraction, exponent, beyond 64 bits or another
    // kind: invalid type); flags true or false. The first failure ends the
    // reading with the JSON layer's message; no partial record is returned.
    static Expected<TransactionIntent, json::JsonError> deserialize(const json::Value& value);

    bool operator==(const TransactionIntent&) const = default;
};

// A pooled withdrawal to a Bitcoin address. Members in this order.
struct BitcoinWithdrawalIntent {
    std::uint8_t protocol_version = 0;
    std::string network;
    std::string sender_wallet_id;
    std::string recipient;
    std::string amount_sats;
    std::uint16_t fee_bps = 0;
    std::string payment_intent_id;
    std::string nonce;
    std::string issued_at;
    std::string expires_at;
    std::string quote_id;
    std::string tier_id;
    std::string policy_version;
    std::string service_fee_sats;
    std::string network_fee_sats;
    std::string service_fee_cap_gbp_minor;
    std::string fee_rate_gbp_minor_per_btc;

    // As TransactionIntent::deserialize, with 17 members, all required, and
    // the record texts "struct BitcoinWithdrawalIntent" and "struct
    // BitcoinWithdrawalIntent with 17 elements".
    static Expected<BitcoinWithdrawalIntent, json::JsonError> deserialize(const json::Value& value);

    bool operator==(const BitcoinWithdrawalIntent&) const = default;
};

}  // namespace ombrevale::btc
