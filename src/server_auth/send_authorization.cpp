/*
 * Decodes a send authorisation token and checks it against a send binding.
 * check_send_authorization drives the path: it parses and hashes the binding with send_binding's
 * helpers, then decodes key C and the token. It verifies the signature over the text
 * send_authorization_signed_text rebuilds from the token's own fields, and only then tests wallet,
 * kind and time. Each refusal carries a SendFailureStage alongside the error, and the clock
 * callback runs last.
 */
#include "server_auth/send_authorization.h"

#include <limits>
#include <utility>

#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/utf8.h"
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "security/server_keys.h"
#include "server_auth/send_binding.h"

namespace ombrevale::server_auth {
namespace {

using Failure = SendAuthorizationFailure;

Failure fail(SendFailureStage stage, SecurityError error) {
    return Failure{stage, std::move(error)};
}

// Most refusals share InvalidSigningRequest, leaving the stage as the only difference between
// them.
Failure invalid_at(SendFailureStage stage) {
    return fail(stage, ErrorKind::InvalidSigningRequest);
}

bool blank(std::string_view text) {
    return encoding::utf8_trim(text).empty();
}

}  // namespace

Expected<SendAuthorizationToken, json::JsonError> SendAuthorizationToken::deserialize(
    std::span<const std::uint8_t> json_text) {
    OV_TRY(const json::Value value, json::parse(json_text));
    SendAuthorizationToken token;
    // The default stored-record policy is kept here, whereas read_restore_grant switches unknown
    // members to refusal.
    OV_TRY_VOID(json::read_record(
        value, json::stored_record("SendAuthorizationToken"),
        {
            {"authorizationId", json::kRequired, json::into(token.authorization_id)},
            {"walletId", json::kRequired, json::into(token.wallet_id)},
            {"deviceId", json::kRequired, json::into(token.device_id)},
            {"kind", json::kRequired, json::into(token.kind)},
            {"bindingHash", json::kRequired, json::into(token.binding_hash)},
            {"issuedAtUnixMs", json::kRequired, json::into(token.issued_at_unix_ms)},
            {"expiresAtUnixMs", json::kRequired, json::into(token.expires_at_unix_ms)},
            {"requiresTotp", json::kRequired, json::into(token.requires_totp)},
            {"signature", json::kRequired, json::into(token.signature)},
        }));
    return token;
}

std::optional<SendAuthorizationToken> decode_send_authorization(std::string_view text) {
    // Both failure paths drop their reason: bad Base64 and bad JSON give the same nullopt.
    const auto bytes = encoding::base64url_decode_unpadded(text);
    if (!bytes) return std::nullopt;
    auto token = SendAuthorizationToken::deserialize(*bytes);
    if (!token) return std::nullopt;
    return std::move(*token);
}

std::string send_authorization_signed_text(const SendAuthorizationToken& token) {
    std::string text(kSendAuthorizationTag);
    // Each field follows a line feed, so the tag stands alone on the first line and no line feed
    // ends the text. Values go in unescaped and the signature covers exactly these bytes, so any
    // change to keys, order or number formatting fails every token.
    const auto line = [&text](std::string_view key, std::string_view value) {
        text.append("\n").append(key).append("=").append(value);
    };
    line("authorization", token.authorization_id);
    line("wallet", token.wallet_id);
    line("device", token.device_id);
    line("kind", token.kind);
    line("binding", token.binding_hash);
    line("issuedAtUnixMs", std::to_string(token.issued_at_unix_ms));
    line("expiresAtUnixMs", std::to_string(token.expires_at_unix_ms));
    line("requires_totp", token.requires_totp ? "true" : "false");
    return text;
}

bool send_authorization_time_valid(std::int64_t issued_at_unix_ms, std::int64_t expires_at_unix_ms,
                                   std::int64_t now_ms) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Example: issued 1000, expires 601000 and now 2000 give lifetime 600000 and 1000 <= 4000, so
    // the token is valid. At now 601000 the same token is refused, the expiry being exclusive.
    if (issued_at_unix_ms < 1) return false;
    if (now_ms >= expires_at_unix_ms) return false;
    std::int64_t lifetime = 0;
    if (__builtin_sub_overflow(expires_at_unix_ms, issued_at_unix_ms, &lifetime)) return false;
    if (lifetime != kSendAuthorizationLifetimeMs) return false;
    const std::int64_t latest_issue =
        now_ms > kMax - kIssueClockToleranceMs ? kMax : now_ms + kIssueClockToleranceMs;
    return issued_at_unix_ms <= latest_issue;
}

Expected<std::string, SendAuthorizationFailure> check_send_authorization(
    const SendAuthorizationRequest& request,
    const std::function<Result<std::int64_t>()>& unix_now_ms) {
    using enum SendFailureStage;
    if (blank(request.authorization)) return unexpected(invalid_at(TokenUnusable));
    if (blank(request.binding)) return unexpected(invalid_at(ApprovalMismatch));

    // The binding is parsed first because its hash is needed to match the token.
    auto binding = read_binding_json(request.binding);
    if (!binding) {
        return unexpected(fail(ApprovalMismatch, SecurityError::invalid_bitcoin_psbt(
                                                     "authorization binding hash failed: " +
                                                     binding.error().to_string())));
    }
    const std::string hash = binding_hash_of(*binding);

    // Key C is decoded before the token, so a bad key reports SignatureInvalid even when the token
    // text is unusable too.
    const auto key_c = decode_server_key(request.server_key_c_hex);
    if (!key_c) return unexpected(invalid_at(SignatureInvalid));

    const auto token = decode_send_authorization(request.authorization);
    if (!token) return unexpected(invalid_at(TokenUnusable));
    if (blank(token->device_id)) return unexpected(invalid_at(TokenUnusable));
    // Compared before any signature work, so a token for another binding costs no curve operation.
    if (token->binding_hash != hash || token->signature.empty()) {
        return unexpected(invalid_at(BindingHashMismatch));
    }

    const auto signature = encoding::base64_decode(token->signature);
    if (!signature || signature->size() != crypto::kEd25519SignatureSize) {
        return unexpected(invalid_at(SignatureInvalid));
    }
    const std::string signed_text = send_authorization_signed_text(*token);
    const std::span<const std::uint8_t> message(
        reinterpret_cast<const std::uint8_t*>(signed_text.data()), signed_text.size());
    // Unlike open_restore_grant's strict check, this uses the plain verifier after a separate
    // point test on key C.
    if (!crypto::ed25519_is_valid_point(*key_c) ||
        !crypto::ed25519_verify_plain(*key_c, message, *signature)) {
        return unexpected(invalid_at(SignatureInvalid));
    }

    // The expiry is read only after the signature holds, although the binding was parsed much
    // earlier.
    const auto binding_expiry = parse_binding_expiry(*binding);
    if (!binding_expiry) {
        return unexpected(fail(ApprovalMismatch, SecurityError::invalid_bitcoin_psbt(
                                                     "authorization binding expiry is invalid")));
    }
    // With no bound wallet, only a token whose walletId is "" passes.
    if (token->wallet_id != request.bound_server_wallet_id.value_or(std::string_view())) {
        return unexpected(invalid_at(WalletMismatch));
    }
    if (token->authorization_id.empty()) return unexpected(invalid_at(TokenUnusable));
    if (token->kind != request.expected_kind) return unexpected(invalid_at(KindMismatch));

    // Reached only when everything above holds; a clock failure keeps its own error.
    auto now_ms = unix_now_ms();
    if (!now_ms) return unexpected(fail(Expired, std::move(now_ms).error()));
    if (!send_authorization_time_valid(token->issued_at_unix_ms, token->expires_at_unix_ms,
                                       *now_ms)) {
        return unexpected(invalid_at(Expired));
    }
    // expiresAt 1000 seconds reads as 1000000 ms; a token expiring at 1000000 passes, and one
    // expiring at 1000001 fails.
    if (*binding_expiry < token->expires_at_unix_ms) {
        return unexpected(fail(
            ApprovalMismatch,
            SecurityError::invalid_bitcoin_psbt("authorization binding expires before its token")));
    }
    return hash;
}

}  // namespace ombrevale::server_auth
