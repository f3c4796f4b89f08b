/*
 * Builds send-authorisation tokens the way the wallet service would. make_token fills fixed
 * identifiers and the exact lifetime, then signs. sign_token signs the token's signed text with a
 * key pair derived from development seed C. The token can be written as a JSON object or a
 * positional array and wrapped as unpadded base64url text. noncustodial_binding derives a
 * payment's binding JSON from an approval payload. A test that edits a token's members after
 * make_token calls sign_token again so the signature is computed over the new values.
 */
#include "support/send_token.h"

#include <span>

#include "primitives/bytes.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
#include "support/dev_keys.h"

namespace ombrevale::testing {
namespace {

// Wraps a key and value as a JSON member, with the key held as a SecureString.
json::Member member(std::string_view key, json::Value value) {
    json::Member m;
    m.key = SecureString(key);
    m.value = std::move(value);
    return m;
}

}  // namespace

server_auth::SendAuthorizationToken make_token(std::string_view wallet_id, std::string_view kind,
                                               std::string_view binding_hash,
                                               std::int64_t issued_at_unix_ms) {
    server_auth::SendAuthorizationToken token;
    token.authorization_id = "auth-4f2a";
    token.wallet_id = std::string(wallet_id);
    token.device_id = "device-91c3";
    token.kind = std::string(kind);
    token.binding_hash = std::string(binding_hash);
    token.issued_at_unix_ms = issued_at_unix_ms;
    // The expiry is exactly one lifetime after issue. For example, issued at 1000 it becomes 1000
    // + kSendAuthorizationLifetimeMs.
    token.expires_at_unix_ms = issued_at_unix_ms + server_auth::kSendAuthorizationLifetimeMs;
    token.requires_totp = true;
    // Signing comes last so the signature is computed after every member above is set.
    sign_token(token);
    return token;
}

void sign_token(server_auth::SendAuthorizationToken& token) {
    const auto seed = encoding::hex_decode(kDevServerSeedCHex);
    // The key pair is rebuilt from the seed on each call. Ed25519 signing is deterministic, so the
    // same token always gets the same signature.
    const auto pair = crypto::Ed25519KeyPair::from_seed(*seed);
    const std::string text = server_auth::send_authorization_signed_text(token);
    token.signature = encoding::base64_encode(pair.sign(bytes_of(text)));
}

// The nine members are pushed in a fixed order, ending with the signature.
std::string token_json(const server_auth::SendAuthorizationToken& token) {
    json::Object members;
    members.push_back(member("authorizationId", json::Value::string(token.authorization_id)));
    members.push_back(member("walletId", json::Value::string(token.wallet_id)));
    members.push_back(member("deviceId", json::Value::string(token.device_id)));
    members.push_back(member("kind", json::Value::string(token.kind)));
    members.push_back(member("bindingHash", json::Value::string(token.binding_hash)));
    members.push_back(member("issuedAtUnixMs", json::Value::integer(token.issued_at_unix_ms)));
    members.push_back(member("expiresAtUnixMs", json::Value::integer(token.expires_at_unix_ms)));
    members.push_back(member("requiresTotp", json::Value::boolean(token.requires_totp)));
    members.push_back(member("signature", json::Value::string(token.signature)));
    return json::to_json(json::Value::object(std::move(members)));
}

// The same nine values appear in the same order, by position and without keys.
std::string token_json_array(const server_auth::SendAuthorizationToken& token) {
    json::Array elements;
    elements.push_back(json::Value::string(token.authorization_id));
    elements.push_back(json::Value::string(token.wallet_id));
    elements.push_back(json::Value::string(token.device_id));
    elements.push_back(json::Value::string(token.kind));
    elements.push_back(json::Value::string(token.binding_hash));
    elements.push_back(json::Value::integer(token.issued_at_unix_ms));
    elements.push_back(json::Value::integer(token.expires_at_unix_ms));
    elements.push_back(json::Value::boolean(token.requires_totp));
    elements.push_back(json::Value::string(token.signature));
    return json::to_json(json::Value::array(std::move(elements)));
}

std::string token_text(std::string_view json_text) {
    return encoding::base64url_encode_unpadded(bytes_of(json_text));
}

std::string token_text(const server_auth::SendAuthorizationToken& token) {
    return token_text(token_json(token));
}

std::string noncustodial_binding(const bitcoin::ApprovalPayload& payload,
                                 std::int64_t expires_at_seconds) {
    // Returns the first output with the given role, or null when none has it; any later outputs
    // with that role are ignored.
    const auto first = [&payload](std::string_view role) -> const bitcoin::ApprovalOutput* {
        for (const auto& output : payload.outputs) {
            if (output.role == role) return &output;
        }
        return nullptr;
    };
    // The total debit is all input amounts minus the change. For example, inputs of 50000 and
    // 30000 with change of 20000 give 60000.
    std::uint64_t debit = 0;
    for (const auto& input : payload.inputs) debit += input.amount_sats;
    if (payload.change) debit -= payload.change->amount_sats;
    const bitcoin::ApprovalOutput* recipient = first("recipient");
    const bitcoin::ApprovalOutput* fee = first("service_fee");

    json::Object members;
    const auto add = [&members](std::string_view key, json::Value value) {
        members.push_back(member(key, std::move(value)));
    };
    // Amounts are written as decimal strings (60000 becomes "60000"), while policyVersion and
    // expiresAt are JSON integers.
    const auto amount = [](std::uint64_t sats) {
        return json::Value::string(std::to_string(sats));
    };
    add("kind", json::Value::string("noncustodial"));
    add("walletId", json::Value::string(payload.wallet_id));
    add("network", json::Value::string(payload.network));
    add("approvalId", json::Value::string(payload.approval_id));
    add("psbtSha256", json::Value::string(payload.psbt_sha256));
    // A missing recipient gives an empty address and an amount of "0"; a missing service fee gives
    // "0".
    add("recipient", json::Value::string(recipient ? recipient->address : ""));
    add("amountSats", amount(recipient ? recipient->amount_sats : 0));
    add("totalDebitSats", amount(debit));
    add("serviceFeeSats", amount(fee ? fee->amount_sats : 0));
    add("networkFeeSats", amount(payload.miner_fee_sats));
    // The braces widen the policy version to uint64 without narrowing, which selects the integer
    // overload.
    add("policyVersion", json::Value::integer(std::uint64_t{payload.policy_version}));
    add("maximum", amount(payload.maximum));
    add("outputs", bitcoin::approval_outputs_to_value(payload.outputs));
    add("change", bitcoin::approval_change_to_value(payload.change));
    add("expiresAt", json::Value::integer(expires_at_seconds));
    return json::to_json(json::Value::object(std::move(members)));
}

}  // namespace ombrevale::testing
