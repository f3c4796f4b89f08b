// The wallet service's send authorisation: the token it signs with server
// key C for one send binding, the token text the web interface passes on,
// the text the signature covers, the failure stages every send signing
// records, and the checks of a token that need nothing of the core's state.
//
// The core's own part (its guard before these checks, the one-use
// capability after them) lives with the core's send operations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "primitives/json/json_error.h"
#include "primitives/result.h"
#include "security/security_error.h"

namespace ombrevale::server_auth {

inline constexpr std::string_view kSendAuthorizationTag = "OMBREVALE-BITCOIN-SEND-AUTH-v1";
// A token lives exactly this long: expiresAtUnixMs - issuedAtUnixMs.
inline constexpr std::int64_t kSendAuthorizationLifetimeMs = 600000;
// How far ahead of the local wall clock a token may have been issued.
inline constexpr std::int64_t kIssueClockToleranceMs = 2000;

// The stage at which a send signing failed, kept in the core's
// send_failure_stage for the approved-send command, which answers the code of
// send_failure_code instead of the error's text.
namespace send_stage {
inline constexpr std::uint8_t kNone = 255;
// Authorisation text blank or undecodable, token unreadable, deviceId blank,
// authorizationId empty.
inline constexpr std::uint8_t kTokenUnusable = 0;
// No check records it; the code exists for the command layer's table.
inline constexpr std::uint8_t kPinnedKeyMissing = 1;
// Key C unusable, signature undecodable, not 64 bytes or not verifying.
inline constexpr std::uint8_t kSignatureInvalid = 2;
// bindingHash differs or the signature is empty.
inline constexpr std::uint8_t kBindingHashMismatch = 3;
inline constexpr std::uint8_t kWalletMismatch = 4;
inline constexpr std::uint8_t kKindMismatch = 5;
// Time rule broken or wall clock unreadable.
inline constexpr std::uint8_t kExpired = 6;
// Capability missing, used, expired or not matching.
inline constexpr std::uint8_t kCapabilityInvalid = 7;
// Binding blank, not JSON, without expiry or expiring before the token; also
// an approved-send failure that maps to no other stage.
inline constexpr std::uint8_t kApprovalMismatch = 8;
// Approval or PSBT check failed (SecurityError 20 in an approved send).
inline constexpr std::uint8_t kPsbtValidationFailed = 9;
// Local signing failed (SecurityError 19 or 21 in an approved send).
inline constexpr std::uint8_t kLocalSigningFailed = 10;
// Wallet locked or security hold (guard refusal; 0 or 13 in an approved send).
inline constexpr std::uint8_t kWalletLocked = 11;
// Watch-only wallet (SecurityError 10 in an approved send).
inline constexpr std::uint8_t kWatchOnly = 12;
}  // namespace send_stage

// The fixed code the approved-send command answers for a recorded stage:
// "SEND_AUTH_TOKEN_PARSE_FAILED" (0), "SEND_AUTH_PINNED_KEY_MISSING" (1),
// "SEND_AUTH_SIGNATURE_INVALID" (2), "SEND_AUTH_BINDING_HASH_MISMATCH" (3),
// "SEND_AUTH_WALLET_MISMATCH" (4), "SEND_AUTH_KIND_MISMATCH" (5),
// "SEND_AUTH_EXPIRED" (6), "SEND_AUTH_CAPABILITY_INVALID" (7),
// "SEND_APPROVAL_MISMATCH" (8), "SEND_PSBT_VALIDATION_FAILED" (9),
// "SEND_LOCAL_SIGNING_FAILED" (10 and every value without a stage, 255
// included), "SEND_WALLET_LOCKED" (11), "SEND_WATCH_ONLY" (12).
std::string_view send_failure_code(std::uint8_t stage);

// The wallet service's signed authorisation of one send. Members in this
// order, which is also the position order of the array form.
struct SendAuthorizationToken {
    std::string authorization_id;         // `authorizationId`
    std::string wallet_id;                // `walletId`: the server wallet debited
    std::string device_id;                // `deviceId`
    std::string kind;                     // "private", "pooled", "balance_route", "noncustodial"
    std::string binding_hash;             // `bindingHash`
    std::int64_t issued_at_unix_ms = 0;   // `issuedAtUnixMs`
    std::int64_t expires_at_unix_ms = 0;  // `expiresAtUnixMs`
    bool requires_totp = false;           // `requiresTotp`: signed, not otherwise used
    std::string signature;                // standard padded Base64 of 64 bytes

    // Reads the token's JSON text: UTF-8, one value with only whitespace
    // around it; an object whose members are matched by exact name in
    // document order (others ignored, a repeated member refused) or an array
    // of exactly nine values in member order. All nine are required and none
    // may be null; texts are JSON strings, the times JSON integers within the
    // signed 64-bit range (no fraction, exponent or quotes), the flag true or
    // false. Refuses with the JSON layer's message.
    static Expected<SendAuthorizationToken, json::JsonError> deserialize(
        std::span<const std::uint8_t> json_text);

    bool operator==(const SendAuthorizationToken&) const = default;
};

// The token text (the command argument `authorization`): the token's JSON in
// URL-safe Base64 without padding. nullopt when the text does not decode
// (padding, characters outside A-Z a-z 0-9 "-" "_", whitespace, non-zero
// unused bits) or the bytes are no token (SendAuthorizationToken::deserialize).
std::optional<SendAuthorizationToken> decode_send_authorization(std::string_view text);

// The nine lines server key C signs, joined by line feeds with none at the
// end: the tag, then "authorization=", "wallet=", "device=", "kind=",
// "binding=", "issuedAtUnixMs=", "expiresAtUnixMs=", "requires_totp=", each
// followed by the member as it is (times in decimal with "-" when negative,
// the flag "true"/"false").
std::string send_authorization_signed_text(const SendAuthorizationToken& token);

// The time rule of a token at wall-clock `now_ms`: issued >= 1; now <
// expires; expires - issued, computed without overflow, is exactly 600000;
// issued <= now + 2000, the sum saturating at the largest signed 64-bit value.
bool send_authorization_time_valid(std::int64_t issued_at_unix_ms, std::int64_t expires_at_unix_ms,
                                   std::int64_t now_ms);

// A failed check: the stage to record and the error to return.
struct SendAuthorizationFailure {
    std::uint8_t stage = send_stage::kNone;
    SecurityError error;
};

// What a token is checked against.
struct SendAuthorizationRequest {
    std::string_view binding;        // the binding text as received
    std::string_view authorization;  // the token text
    std::string_view expected_kind;  // the kind the signing operation serves
    // The bound server wallet id; none bound compares as the empty text.
    std::optional<std::string_view> bound_server_wallet_id;
    std::string_view server_key_c_hex;  // 64 hex digits
};

// Checks a token against the binding, server key C, the bound server wallet,
// the expected kind and the wall clock. Returns the binding hash (64
// lowercase hex digits), which the capability must name. The first failure
// ends the check, in this order (stage, error):
//   authorisation text blank after trimming Unicode White_Space (0, 9);
//   binding text blank (8, 9);
//   binding not JSON (8, 20 "authorization binding hash failed: invalid
//     signing request");
//   key C not 32 bytes of hex (2, 9);
//   token text not decodable or not a token (0, 9);
//   deviceId blank after trimming (0, 9);
//   bindingHash not byte for byte the binding's hash, or signature empty (3, 9);
//   signature not standard padded Base64 of 64 bytes (2, 9);
//   key C not a curve point, or the plain RFC 8032 verification over
//     send_authorization_signed_text fails (2, 9);
//   binding without a readable expiry (8, 20 "authorization binding expiry is
//     invalid");
//   walletId not byte for byte the bound id ("" when none) (4, 9);
//   authorizationId empty (0, 9);
//   kind not byte for byte the expected kind (5, 9);
//   `unix_now_ms` fails (6, its error);
//   send_authorization_time_valid false (6, 9);
//   binding expiry before expiresAtUnixMs (8, 20 "authorization binding
//     expires before its token"); an equal expiry passes.
// `unix_now_ms` is called once, only when every earlier check passed.
Expected<std::string, SendAuthorizationFailure> check_send_authorization(
    const SendAuthorizationRequest& request,
    const std::function<Result<std::int64_t>()>& unix_now_ms);

}  // namespace ombrevale::server_auth
