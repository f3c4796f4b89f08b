/*
 * Reads the wallet service's approval envelope and payload through the JSON record reader, checks
 * output roles, and builds the JSON values of approved outputs and change. The private readers for
 * inputs, outputs and change each fill a default record through a table that ties member names to
 * its fields, and into_list adapts them so the payload's lists are read element by element.
 * check_output_role is shared by collect_approved_outputs, while reserve_funding_outputs filters
 * on the role without checking it. The value builders emit members in a fixed order, with amounts
 * as JSON integers.
 */
#include "bitcoin/approval.h"

#include <array>
#include <utility>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"

namespace ombrevale::bitcoin {

namespace {

using json::Field;
using json::JsonError;
using json::kDefaulted;
using json::kRequired;
using json::Value;

// Uses the same stored-record policy as the payload, so a nested input follows the payload's
// rules; every member is required, and the first missing or mistyped one returns the reader's
// error.
Expected<ApprovalInput, JsonError> read_input(const Value& value) {
    ApprovalInput input;
    OV_TRY_VOID(json::read_record(value, json::stored_record("ApprovalInput"),
                                  {
                                      {"txid", kRequired, json::into(input.txid)},
                                      {"vout", kRequired, json::into(input.vout)},
                                      {"amountSats", kRequired, json::into(input.amount_sats)},
                                      {"scriptPubkey", kRequired, json::into(input.script_pubkey)},
                                      {"path", kRequired, json::into(input.path)},
                                  }));
    return input;
}

Expected<ApprovalOutput, JsonError> read_output(const Value& value) {
    ApprovalOutput output;
    OV_TRY_VOID(json::read_record(value, json::stored_record("ApprovalOutput"),
                                  {
                                      {"role", kRequired, json::into(output.role)},
                                      {"address", kRequired, json::into(output.address)},
                                      {"amountSats", kRequired, json::into(output.amount_sats)},
                                  }));
    return output;
}

Expected<ApprovalChange, JsonError> read_change(const Value& value) {
    ApprovalChange change;
    OV_TRY_VOID(json::read_record(value, json::stored_record("ApprovalChange"),
                                  {
                                      {"address", kRequired, json::into(change.address)},
                                      {"amountSats", kRequired, json::into(change.amount_sats)},
                                      {"path", kRequired, json::into(change.path)},
                                      {"scriptPubkey", kRequired, json::into(change.script_pubkey)},
                                  }));
    return change;
}

// A JSON array whose elements are read by `reader`; the first failure ends it.
template <class T, class Reader>
json::FieldRead into_list(std::vector<T>& out, Reader reader) {
    // `out` is captured by reference, so the returned FieldRead must not outlive the record whose
    // vector it fills. Clearing first leaves the list holding only this array's elements. If
    // element 3 fails, elements 1 and 2 stay in `out`, but the whole record read still fails.
    return [&out, reader](const Value& value) -> Expected<void, JsonError> {
        out.clear();
        return json::read_seq(value,
                              [&out, &reader](const Value& element) -> Expected<void, JsonError> {
                                  // The reader's error leaves the element callback here, and
                                  // read_seq passes it on, so the first bad element ends the list.
                                  OV_TRY(auto item, reader(element));
                                  out.push_back(std::move(item));
                                  return {};
                              });
    };
}

Value text_value(const std::string& text) {
    return Value::string(std::string_view(text));
}

// json::Member keys are SecureString, so the plain key text is wrapped before the value is moved
// in.
json::Member member(std::string_view key, Value value) {
    json::Member m;
    m.key = SecureString(key);
    m.value = std::move(value);
    return m;
}

// The only accepted roles. Matching is exact, so "Recipient" or "recipient " is refused.
constexpr std::array<std::string_view, 3> kOutputRoles = {"recipient", "service_fee",
                                                          "reserve_funding"};

}  // namespace

// Takes an already-parsed command argument and reads it under the value-record policy, unlike the
// payload, which parses its own bytes under the stored-record policy.
Expected<ApprovalEnvelope, json::JsonError> ApprovalEnvelope::deserialize(
    const json::Value& value) {
    ApprovalEnvelope envelope;
    OV_TRY_VOID(
        json::read_record(value, json::value_record("ApprovalEnvelope"),
                          {
                              {"payloadBase64", kRequired, json::into(envelope.payload_base64)},
                              {"signatureBase64", kRequired, json::into(envelope.signature_base64)},
                          }));
    return envelope;
}

Expected<ApprovalPayload, json::JsonError> ApprovalPayload::deserialize(
    std::span<const std::uint8_t> bytes) {
    // A parse failure is returned unchanged, before any member is looked at.
    OV_TRY(const Value document, json::parse(bytes));
    ApprovalPayload payload;
    // `change` is the only defaulted member, so when it is absent it stays std::nullopt.
    OV_TRY_VOID(json::read_record(
        document, json::stored_record("ApprovalPayload"),
        {
            {"approvalVersion", kRequired, json::into(payload.approval_version)},
            {"approvalId", kRequired, json::into(payload.approval_id)},
            {"walletId", kRequired, json::into(payload.wallet_id)},
            {"network", kRequired, json::into(payload.network)},
            {"expiresAt", kRequired, json::into(payload.expires_at)},
            {"psbtSha256", kRequired, json::into(payload.psbt_sha256)},
            {"inputs", kRequired, into_list(payload.inputs, read_input)},
            {"outputs", kRequired, into_list(payload.outputs, read_output)},
            {"change", kDefaulted, json::into_optional(payload.change, read_change)},
            {"minerFeeSats", kRequired, json::into(payload.miner_fee_sats)},
            {"policyVersion", kRequired, json::into(payload.policy_version)},
            {"maximum", kRequired, json::into(payload.maximum)},
            {"nonce", kRequired, json::into(payload.nonce)},
        }));
    return payload;
}

// Linear scan over the three roles. For example, "service_fee" matches on the second comparison,
// while "" matches none and falls through to the error.
Result<void> check_output_role(const ApprovalOutput& output) {
    for (const std::string_view role : kOutputRoles) {
        if (output.role == role) return {};
    }
    return unexpected(SecurityError::invalid_bitcoin_psbt("approval output role is invalid"));
}

Result<std::vector<ApprovedOutputPair>> collect_approved_outputs(
    std::span<const ApprovalOutput> outputs) {
    std::vector<ApprovedOutputPair> pairs;
    // Pairs already pushed are discarded when a later role fails, since only the error is
    // returned.
    pairs.reserve(outputs.size());
    for (const ApprovalOutput& output : outputs) {
        OV_TRY_VOID(check_output_role(output));
        pairs.push_back({output.address, output.amount_sats});
    }
    return pairs;
}

std::vector<std::reference_wrapper<const ApprovalOutput>> reserve_funding_outputs(
    std::span<const ApprovalOutput> outputs) {
    std::vector<std::reference_wrapper<const ApprovalOutput>> reserve;
    for (const ApprovalOutput& output : outputs) {
        // No role check is done here: an output with an unknown role is simply not collected, so
        // callers needing valid roles must run check_output_role or collect_approved_outputs as
        // well.
        if (output.role == "reserve_funding") reserve.emplace_back(output);
    }
    return reserve;
}

json::Value approval_output_to_value(const ApprovalOutput& output) {
    json::Object members;
    members.push_back(member("role", text_value(output.role)));
    members.push_back(member("address", text_value(output.address)));
    members.push_back(member("amountSats", Value::integer(output.amount_sats)));
    return Value::object(std::move(members));
}

json::Value approval_outputs_to_value(std::span<const ApprovalOutput> outputs) {
    json::Array elements;
    elements.reserve(outputs.size());
    for (const ApprovalOutput& output : outputs) {
        elements.push_back(approval_output_to_value(output));
    }
    return Value::array(std::move(elements));
}

json::Value approval_change_to_value(const std::optional<ApprovalChange>& change) {
    // No change becomes JSON null, not an empty object, so it can be compared as a value against a
    // binding that also gives null.
    if (!change) return Value::null();
    json::Object members;
    members.push_back(member("address", text_value(change->address)));
    members.push_back(member("amountSats", Value::integer(change->amount_sats)));
    members.push_back(member("path", text_value(change->path)));
    members.push_back(member("scriptPubkey", text_value(change->script_pubkey)));
    return Value::object(std::move(members));
}

}  // namespace ombrevale::bitcoin
