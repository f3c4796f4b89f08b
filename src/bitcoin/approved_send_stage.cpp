/*
 * Maps each SecurityError kind to the failure stage an approved send records: lock and hold
 * errors, watch-only, local signing and PSBT checks each get their own stage, and every other
 * kind, including error 9, falls through to ApprovalMismatch.
 */
#include "bitcoin/approved_send_stage.h"

namespace ombrevale::bitcoin {

SendFailureStage approved_send_failure_stage(const SecurityError& error) {
    switch (error.kind()) {
        case ErrorKind::WalletLocked:
        case ErrorKind::SecurityHoldActive:
            return SendFailureStage::WalletLocked;
        case ErrorKind::WatchOnlyNotAllowed:
            return SendFailureStage::WatchOnly;
        case ErrorKind::CryptoFailure:
        case ErrorKind::PassphraseMigrationRequired:
            return SendFailureStage::LocalSigningFailed;
        case ErrorKind::InvalidBitcoinPsbt:
            return SendFailureStage::PsbtValidationFailed;
        default:
            return SendFailureStage::ApprovalMismatch;
    }
}

}  // namespace ombrevale::bitcoin
