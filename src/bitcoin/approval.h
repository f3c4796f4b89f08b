// The wallet service's approval of a PSBT: the signed envelope as the
// approved-send command receives it, the payload it signs, the strict readers
// of both, the output-role check, and the JSON values of the approved outputs
// and change that the core compares with the send binding.
//
// The records hold no secret: plain values, copied or moved whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/result.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

// The signed approval: both members kept as the text received; decoding and
// checking them is verify_approval_envelope's work.
struct ApprovalEnvelope {
    std::string payload_base64;    // `payloadBase64`: the payload bytes, standard Base64
    std::string signature_base64;  // `signatureBase64`: Ed25519 over those bytes

    // Reads the already-parsed command argument `envelope`: an object with
    // both members as strings (other members ignored, a repeated member keeps
    // its last value), or an array of exactly two strings, payload first.
    // Refuses anything else with the JSON reader's message (expecting
    // "struct ApprovalEnvelope" or "struct ApprovalEnvelope with 2 elements").
    // The texts are not examined, so empty texts are accepted here.
    static Expected<ApprovalEnvelope, json::JsonError> deserialize(const json::Value& value);

    bool operator==(const ApprovalEnvelope&) const = default;
};

struct ApprovalInput {
    std::string txid;  // `txid`: display order, as the service wrote it
    std::uint32_t vout = 0;
    std::uint64_t amount_sats = 0;  // `amountSats`
    std::string script_pubkey;      // `scriptPubkey`: hex text as written
    std::string path;               // BIP32 path text of the owning key

    bool operator==(const ApprovalInput&) const = default;
};

struct ApprovalOutput {
    std::string role;  // "recipient", "service_fee" or "reserve_funding" once checked
    std::string address;
    std::uint64_t amount_sats = 0;  // `amountSats`

    bool operator==(const ApprovalOutput&) const = default;
};

struct ApprovalChange {
    std::string address;
    std::uint64_t amount_sats = 0;  // `amountSats`
    std::string path;
    std::string script_pubkey;  // `scriptPubkey`: hex text as written

    bool operator==(const ApprovalChange&) const = default;
};

struct ApprovalPayload {
    std::uint8_t approval_version = 0;  // `approvalVersion`
    std::string approval_id;            // `approvalId`
    std::string wallet_id;              // `walletId`: the server wallet id
    std::string network;
    std::uint64_t expires_at = 0;  // `expiresAt`: Unix seconds
    std::string psbt_sha256;       // `psbtSha256`: hex text as written
    std::vector<ApprovalInput> inputs;
    std::vector<ApprovalOutput> outputs;
    std::optional<ApprovalChange> change;  // absent and null both mean none
    std::uint64_t miner_fee_sats = 0;      // `minerFeeSats`
    std::uint32_t policy_version = 0;      // `policyVersion`
    std::uint64_t maximum = 0;             // cap on the outputs' total; 0 = none
    std::string nonce;

    // Reads the payload bytes as JSON text: whitespace around the one value;
    // an object (members matched by exact name in document order, unknown
    // members skipped, a member given twice refused even when the first was
    // null, every member required except `change`) or an array of the 13
    // members in declaration order (`change` present, null for none).
    // Integers must be plain JSON integers within their width; texts are
    // strings, the empty one included; lists keep their order and have no
    // length limit. Records nested in `inputs`, `outputs` and `change` follow
    // the same rules. Refuses with the JSON reader's message; callers replace
    // it with their own error.
    static Expected<ApprovalPayload, json::JsonError> deserialize(
        std::span<const std::uint8_t> bytes);

    bool operator==(const ApprovalPayload&) const = default;
};

// An approved output reduced to what the PSBT is matched against.
struct ApprovedOutputPair {
    std::string address;
    std::uint64_t amount_sats = 0;

    bool operator==(const ApprovedOutputPair&) const = default;
};

// Succeeds when the role is exactly "recipient", "service_fee" or
// "reserve_funding" (case-sensitive, no trimming); otherwise SecurityError 20
// with the detail "approval output role is invalid".
Result<void> check_output_role(const ApprovalOutput& output);

// The (address, amount) pairs of all outputs in order, after check_output_role
// of each; the first bad role fails the whole call with its error.
Result<std::vector<ApprovedOutputPair>> collect_approved_outputs(
    std::span<const ApprovalOutput> outputs);

// The outputs whose role is exactly "reserve_funding", in approval order;
// empty when there is none. The references point into `outputs`.
std::vector<std::reference_wrapper<const ApprovalOutput>> reserve_funding_outputs(
    std::span<const ApprovalOutput> outputs);

// JSON values compared with the send binding (as values, not texts):
// {"role","address","amountSats"} with the amount as a JSON integer;
json::Value approval_output_to_value(const ApprovalOutput& output);
// the array of those objects in order (empty list: empty array);
json::Value approval_outputs_to_value(std::span<const ApprovalOutput> outputs);
// {"address","amountSats","path","scriptPubkey"}, or null when there is no change.
json::Value approval_change_to_value(const std::optional<ApprovalChange>& change);

}  // namespace ombrevale::bitcoin
