/*
 * Builds and hashes the tagged request text, and accepts the service's answer in two separate
 * steps. open_restore_grant bounds the Base64 sizes, decodes, verifies the Ed25519 signature over
 * the payload bytes and only then parses the JSON. check_restore_grant tests the parsed terms
 * against the pending request and the caller's clock. check does no signature work of its own, so
 * a grant must come from open before it is checked. Every refusal in both steps is the one error
 * made by refused().
 */
#include "server_auth/restore_grant.h"

#include <limits>

#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/json.h"

namespace ombrevale::server_auth {

namespace {

SecurityError refused() {
    return SecurityError(ErrorKind::InvalidSigningRequest);
}

// Pairs the flag with its factor: mfaRequired false with "totp" is refused, as is "TOTP" or any
// other text.
bool factor_matches_mfa(const RestoreGrant& grant) {
    if (grant.mfaRequired) return grant.factor == "totp" || grant.factor == "backup";
    return grant.factor == "none";
}

bool issued_in_time(std::int64_t issued_at, std::int64_t now_unix_ms) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Clamped because now + 2000 would overflow near the int64 maximum. Example: now 10000 lets
    // issued_at range over 1..12000.
    const std::int64_t latest_issue = now_unix_ms > kMax - kMaxRestoreGrantIssueSkewMs
                                          ? kMax
                                          : now_unix_ms + kMaxRestoreGrantIssueSkewMs;
    return issued_at > 0 && issued_at <= latest_issue;
}

bool lifetime_allowed(const RestoreGrant& grant) {
    std::int64_t lifetime = 0;
    // Overflow is refused rather than wrapped, e.g. expires INT64_MAX with issued -1. Issued 1000
    // with expires 61000 gives 60000, still accepted; 61001 is not.
    if (__builtin_sub_overflow(grant.expiresAtUnixMs, grant.issuedAtUnixMs, &lifetime))
        return false;
    return lifetime >= 1 && lifetime <= kMaxRestoreGrantLifetimeMs;
}

}  // namespace

std::string restore_request_text(const RestoreRequest& request) {
    std::string text(kRestoreRequestTag);
    text.push_back('\n');
    // The writer appends into the same string after the tag line. Field order and escaping fix the
    // bytes restore_request_hash digests, so changing either changes every hash a grant must name.
    json::Writer writer(text);
    writer.begin_array()
        .string(request.attempt_id)
        .string(request.wallet_identity_public_key)
        .string(request.transaction_public_key)
        .string(request.device_public_key)
        .string(request.ombrevale_address)
        .integer(request.expires_at_unix_ms)
        .end_array();
    return text;
}

std::string restore_request_hash(std::string_view request_text) {
    return encoding::hex_lower(crypto::sha256(request_text));
}

Expected<RestoreGrant, json::JsonError> read_restore_grant(std::span<const std::uint8_t> payload) {
    OV_TRY(const json::Value value, json::parse(payload));
    json::RecordPolicy policy = json::stored_record("RestoreGrant");
    // A grant cannot carry terms this reader would silently drop.
    policy.unknown = json::RecordPolicy::Unknown::Refuse;
    RestoreGrant grant;
    OV_TRY_VOID(json::read_record(
        value, policy,
        {
            {"purpose", json::kRequired, json::into(grant.purpose)},
            {"requestHash", json::kRequired, json::into(grant.requestHash)},
            {"issuedAtUnixMs", json::kRequired, json::into(grant.issuedAtUnixMs)},
            {"expiresAtUnixMs", json::kRequired, json::into(grant.expiresAtUnixMs)},
            {"mfaRequired", json::kRequired, json::into(grant.mfaRequired)},
            {"factor", json::kRequired, json::into(grant.factor)},
        }));
    return grant;
}

Result<RestoreGrant> open_restore_grant(std::string_view payload_base64,
                                        std::string_view signature_base64,
                                        std::span<const std::uint8_t, 32> server_key_b) {
    if (signature_base64.size() > kMaxRestoreGrantSignatureChars ||
        payload_base64.size() > kMaxRestoreGrantPayloadChars)
        return unexpected(refused());
    const auto payload = encoding::base64_decode(payload_base64);
    if (!payload) return unexpected(refused());
    const auto signature = encoding::base64_decode(signature_base64);
    if (!signature || signature->size() != crypto::kEd25519SignatureSize)
        return unexpected(refused());
    // Verification runs on the decoded bytes before parsing, so no unsigned payload reaches the
    // JSON reader.
    if (!crypto::ed25519_verify_strict(server_key_b, *payload, *signature))
        return unexpected(refused());
    // The reader's message is dropped: every unreadable grant is the same refusal.
    auto grant = read_restore_grant(*payload);
    if (!grant) return unexpected(refused());
    return std::move(*grant);
}

Result<void> check_restore_grant(const RestoreGrant& grant, std::string_view request_hash,
                                 std::int64_t request_expires_at_unix_ms,
                                 std::int64_t now_unix_ms) {
    // && stops at the first false term, and the raw times are compared before lifetime_allowed
    // guards the subtraction. Example: now 10000, issued 9000, expires 20000 and request expiry
    // 20000 pass; a request expiry of 19999 fails.
    const bool holds =
        factor_matches_mfa(grant) && grant.purpose == kRestoreGrantPurpose &&
        grant.requestHash == request_hash && issued_in_time(grant.issuedAtUnixMs, now_unix_ms) &&
        now_unix_ms < grant.expiresAtUnixMs &&
        grant.expiresAtUnixMs <= request_expires_at_unix_ms && lifetime_allowed(grant);
    if (!holds) return unexpected(refused());
    return {};
}

}  // namespace ombrevale::server_auth
