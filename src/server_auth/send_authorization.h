// The wallet service's send authorisation: the token it signs with server
// key C for one send binding, the token text the web interface passes on,
// the text the signature covers, and the checks of a token that need
// nothing of the core's state.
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
#include "security/send_failure_stage.h"

namespace ombrevale::server_auth {

inline constexpr std::string_view kSendAuthorizationTag = "OMBREVALE-BITCOIN-SEND-AUTH-v1";
// A token lives exactly this long: expiresAtUnixMs - issuedAtUnixMs.
inline constexpr std::int64_t kSendAuthorizationLifetimeMs = 600000;
// How far ahead of the local wall clock a token may have been issued.
inline constexpr std::int64_t kIssueClockToleranceMs = 2000;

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
[[nodiscard]] bool send_authorization_time_valid(std::int64_t issued_at_unix_ms,
                                                 std::int64_t expires_at_unix_ms,
                                                 std::int64_t now_ms);

// A failed check: the stage to record and the error to return.
struct SendAuthorizationFailure {
    SendFailureStage stage = SendFailureStage::None;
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
