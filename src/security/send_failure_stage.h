// The stage at which a send signing failed. The core keeps the last one for
// the approved-send command, which answers the stage's fixed code instead of
// the error's text. The numbers are the ones the wallet service and the web
// interface know.
#pragma once

#include <cstdint>
#include <string_view>

namespace ombrevale {

enum class SendFailureStage : std::uint8_t {
    // Authorisation text blank or undecodable, token unreadable, deviceId
    // blank, authorizationId empty.
    TokenUnusable = 0,
    // No check records it; the code exists for the command layer's table.
    PinnedKeyMissing = 1,
    // Key C unusable, signature undecodable, not 64 bytes or not verifying.
    SignatureInvalid = 2,
    // bindingHash differs or the signature is empty.
    BindingHashMismatch = 3,
    WalletMismatch = 4,
    KindMismatch = 5,
    // Time rule broken or wall clock unreadable.
    Expired = 6,
    // Capability missing, used, expired or not matching.
    CapabilityInvalid = 7,
    // Binding blank, not JSON, without expiry or expiring before the token;
    // also an approved-send failure that maps to no other stage.
    ApprovalMismatch = 8,
    // Approval or PSBT check failed (SecurityError 20 in an approved send).
    PsbtValidationFailed = 9,
    // Local signing failed (SecurityError 19 or 21 in an approved send).
    LocalSigningFailed = 10,
    // Wallet locked or security hold (guard refusal; 0 or 13 in an approved
    // send).
    WalletLocked = 11,
    // Watch-only wallet (SecurityError 10 in an approved send).
    WatchOnly = 12,
    // No stage recorded.
    None = 255,
};

// The fixed code the approved-send command answers for a recorded stage:
// "SEND_AUTH_TOKEN_PARSE_FAILED" (0), "SEND_AUTH_PINNED_KEY_MISSING" (1),
// "SEND_AUTH_SIGNATURE_INVALID" (2), "SEND_AUTH_BINDING_HASH_MISMATCH" (3),
// "SEND_AUTH_WALLET_MISMATCH" (4), "SEND_AUTH_KIND_MISMATCH" (5),
// "SEND_AUTH_EXPIRED" (6), "SEND_AUTH_CAPABILITY_INVALID" (7),
// "SEND_APPROVAL_MISMATCH" (8), "SEND_PSBT_VALIDATION_FAILED" (9),
// "SEND_LOCAL_SIGNING_FAILED" (10 and every value without a stage, None
// included), "SEND_WALLET_LOCKED" (11), "SEND_WATCH_ONLY" (12).
std::string_view send_failure_code(SendFailureStage stage);

}  // namespace ombrevale
