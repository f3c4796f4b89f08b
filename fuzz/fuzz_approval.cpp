// The approval readers on arbitrary bytes. A payload that reads must read
// again to the same record from its own object and array forms, and its
// derived values must build; an envelope that reads must go through
// verification without fault (it cannot carry a valid signature).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "bitcoin/approval.h"
#include "bitcoin/approval_verify.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"

namespace {

using namespace ombrevale;
using bitcoin::ApprovalPayload;

void write_input(json::Writer& w, const bitcoin::ApprovalInput& in, bool as_array) {
    if (as_array) {
        w.begin_array().string(in.txid).integer(in.vout).integer(in.amount_sats);
        w.string(in.script_pubkey).string(in.path).end_array();
        return;
    }
    w.begin_object();
    w.key("txid").string(in.txid);
    w.key("vout").integer(in.vout);
    w.key("amountSats").integer(in.amount_sats);
    w.key("scriptPubkey").string(in.script_pubkey);
    w.key("path").string(in.path);
    w.end_object();
}

// The payload in declaration order, as an object or as an array, with the
// nested records in the same form.
std::string write_payload(const ApprovalPayload& p, bool as_array) {
    std::string out;
    json::Writer w(out);
    // The member's name in the object form; nothing in the array form.
    const auto field = [&](const char* name) -> json::Writer& {
        return as_array ? w : w.key(name);
    };
    as_array ? w.begin_array() : w.begin_object();
    field("approvalVersion").integer(p.approval_version);
    field("approvalId").string(p.approval_id);
    field("walletId").string(p.wallet_id);
    field("network").string(p.network);
    field("expiresAt").integer(p.expires_at);
    field("psbtSha256").string(p.psbt_sha256);
    field("inputs").begin_array();
    for (const auto& in : p.inputs) write_input(w, in, as_array);
    w.end_array();
    field("outputs").begin_array();
    for (const auto& o : p.outputs) {
        w.begin_array().string(o.role).string(o.address).integer(o.amount_sats).end_array();
    }
    w.end_array();
    field("change");
    if (p.change) {
        w.begin_object();
        w.key("address").string(p.change->address);
        w.key("amountSats").integer(p.change->amount_sats);
        w.key("path").string(p.change->path);
        w.key("scriptPubkey").string(p.change->script_pubkey);
        w.end_object();
    } else {
        w.null();
    }
    field("minerFeeSats").integer(p.miner_fee_sats);
    field("policyVersion").integer(p.policy_version);
    field("maximum").integer(p.maximum);
    field("nonce").string(p.nonce);
    as_array ? w.end_array() : w.end_object();
    return out;
}

void expect_reads_back(const std::string& text, const ApprovalPayload& expected) {
    const auto again = ApprovalPayload::deserialize(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!again || !(*again == expected)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    if (const auto payload = ApprovalPayload::deserialize(bytes)) {
        expect_reads_back(write_payload(*payload, false), *payload);
        expect_reads_back(write_payload(*payload, true), *payload);
        (void)bitcoin::approval_outputs_to_value(payload->outputs);
        (void)bitcoin::approval_change_to_value(payload->change);
        (void)bitcoin::collect_approved_outputs(payload->outputs);
        (void)bitcoin::reserve_funding_outputs(payload->outputs);
    }

    if (const auto value = json::parse(bytes)) {
        if (const auto envelope = bitcoin::ApprovalEnvelope::deserialize(*value)) {
            // The development key C; nothing here is signed by it.
            static constexpr std::array<std::uint8_t, 32> kKey = {
                0x6c, 0x7c, 0x43, 0xea, 0x7e, 0x80, 0x10, 0xec, 0x82, 0x38, 0x1a,
                0x33, 0x94, 0x5b, 0x7f, 0xaa, 0xae, 0x0b, 0x53, 0x95, 0x82, 0xc5,
                0xe9, 0xac, 0x46, 0x82, 0x64, 0x79, 0x61, 0x45, 0xb1, 0x39};
            const auto verified = bitcoin::verify_approval_envelope(
                *envelope, envelope->payload_base64, "w", 0, kKey);
            if (verified) std::abort();
        }
    }
    return 0;
}
