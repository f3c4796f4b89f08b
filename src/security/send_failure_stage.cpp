/*
 * Maps a recorded send-failure stage to the fixed code that the approved-send command answers
 * with.
 */
#include "security/send_failure_stage.h"

namespace ombrevale {

std::string_view send_failure_code(SendFailureStage stage) {
    switch (stage) {
        case SendFailureStage::TokenUnusable:
            return "SEND_AUTH_TOKEN_PARSE_FAILED";
        case SendFailureStage::PinnedKeyMissing:
            return "SEND_AUTH_PINNED_KEY_MISSING";
        case SendFailureStage::SignatureInvalid:
            return "SEND_AUTH_SIGNATURE_INVALID";
        case SendFailureStage::BindingHashMismatch:
            return "SEND_AUTH_BINDING_HASH_MISMATCH";
        case SendFailureStage::WalletMismatch:
            return "SEND_AUTH_WALLET_MISMATCH";
        case SendFailureStage::KindMismatch:
            return "SEND_AUTH_KIND_MISMATCH";
        case SendFailureStage::Expired:
            return "SEND_AUTH_EXPIRED";
        case SendFailureStage::CapabilityInvalid:
            return "SEND_AUTH_CAPABILITY_INVALID";
        case SendFailureStage::ApprovalMismatch:
            return "SEND_APPROVAL_MISMATCH";
        case SendFailureStage::PsbtValidationFailed:
            return "SEND_PSBT_VALIDATION_FAILED";
        case SendFailureStage::WalletLocked:
            return "SEND_WALLET_LOCKED";
        case SendFailureStage::WatchOnly:
            return "SEND_WATCH_ONLY";
        // LocalSigningFailed, None and any value outside the enumerators all land here and share
        // this code. A stage added without its own case would therefore answer as a local signing
        // failure.
        default:
            return "SEND_LOCAL_SIGNING_FAILED";
    }
}

}  // namespace ombrevale
