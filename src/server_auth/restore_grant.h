// Restoring a wallet from its recovery phrase needs the wallet service's
// consent: the core sends a restore request signed with the wallet's
// identity key, and the service answers with a grant signed with server
// key B. This file builds the request text and checks the grant; pure
// functions, the caller decodes key B, keeps the pending request and reads
// the clocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "primitives/json/json_error.h"
#include "primitives/result.h"
#include "security/security_error.h"

namespace ombrevale::server_auth {

// First line of every restore request.
inline constexpr std::string_view kRestoreRequestTag = "OMBREVALE-WALLET-RESTORE-REQUEST-v1";
// The only purpose a restore grant may carry.
inline constexpr std::string_view kRestoreGrantPurpose = "OMBREVALE-WALLET-RESTORE-GRANT-v1";
// Longest Base64 texts of a grant taken in, before any decoding.
inline constexpr std::size_t kMaxRestoreGrantPayloadChars = 4096;
inline constexpr std::size_t kMaxRestoreGrantSignatureChars = 128;
// A grant lives at least 1 and at most 60000 ms.
inline constexpr std::int64_t kMaxRestoreGrantLifetimeMs = 60000;
// How far ahead of the local clock the service's issue time may lie.
inline constexpr std::int64_t kMaxRestoreGrantIssueSkewMs = 2000;

// What a restore request states about the wallet to restore.
struct RestoreRequest {
    // 64 lowercase hexadecimal digits, fresh for every preparation.
    std::string attempt_id;
    // The wallet's three public keys as padded standard Base64 and its
    // private address, as its description holds them.
    std::string wallet_identity_public_key;
    std::string transaction_public_key;
    std::string device_public_key;
    std::string ombrevale_address;
    // Wall-clock Unix milliseconds after which the request is void.
    std::int64_t expires_at_unix_ms = 0;
};

// The request text: "OMBREVALE-WALLET-RESTORE-REQUEST-v1", one line feed,
// then the compact JSON array [attempt_id, identity key, transaction key,
// device key, address, expiry] with the strings JSON-escaped and the expiry
// a bare integer; no final line feed. Cannot fail.
std::string restore_request_text(const RestoreRequest& request);

// The lowercase hex SHA-256 of the whole request text, tag line included:
// the value a grant must name as its requestHash.
std::string restore_request_hash(std::string_view request_text);

// The wallet service's signed consent. Members keep the names and order of
// its JSON form.
struct RestoreGrant {
    std::string purpose;
    std::string requestHash;
    std::int64_t issuedAtUnixMs = 0;
    std::int64_t expiresAtUnixMs = 0;
    bool mfaRequired = false;
    std::string factor;

    bool operator==(const RestoreGrant&) const = default;
};

// Reads a grant from its payload bytes: exactly one JSON value (white space
// around it allowed), either an object with the six members in any order,
// each exactly once and no other member, or an array of the six values in
// member order, no fewer and no more. The two times must be JSON integers in
// the signed 64-bit range (no fraction or exponent), mfaRequired true or
// false, purpose, requestHash and factor strings; null is refused
// everywhere. The JSON reader's error on any refusal.
Expected<RestoreGrant, json::JsonError> read_restore_grant(std::span<const std::uint8_t> payload);

// Takes a grant as the service sends it, all but its terms: refuses a
// `signature_base64` longer than 128 characters or a `payload_base64`
// longer than 4096 before decoding; decodes the payload, then the signature,
// as strict padded standard Base64; the signature must be 64 bytes and
// verify under `server_key_b` by strict Ed25519 (S below the group order,
// small-order public key or R refused) over the decoded payload bytes; then
// reads the payload (read_restore_grant). Every refusal is
// InvalidSigningRequest (9). The terms are check_restore_grant's.
Result<RestoreGrant> open_restore_grant(std::string_view payload_base64,
                                        std::string_view signature_base64,
                                        std::span<const std::uint8_t, 32> server_key_b);

// The terms of a grant for the pending request whose hash is `request_hash`
// and whose expiry is `request_expires_at_unix_ms`, at the wall-clock time
// `now_unix_ms`. All must hold, else InvalidSigningRequest (9):
//  - factor "totp" or "backup" with mfaRequired, or "none" without it
//    (texts compared byte for byte);
//  - purpose exactly "OMBREVALE-WALLET-RESTORE-GRANT-v1";
//  - requestHash byte for byte the pending hash;
//  - issuedAtUnixMs > 0 and at most now + 2000 (the sum saturating);
//  - now before expiresAtUnixMs, and expiresAtUnixMs no later than the
//    request's own expiry;
//  - expiresAtUnixMs - issuedAtUnixMs from 1 to 60000, an overflowing
//    difference refused.
Result<void> check_restore_grant(const RestoreGrant& grant, std::string_view request_hash,
                                 std::int64_t request_expires_at_unix_ms, std::int64_t now_unix_ms);

}  // namespace ombrevale::server_auth
