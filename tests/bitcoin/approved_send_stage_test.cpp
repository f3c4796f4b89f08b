/*
 * Checks approved_send_failure_stage, which sorts each SecurityError into the send failure stage
 * it reports.
 */
#include "bitcoin/approved_send_stage.h"

#include <gtest/gtest.h>

namespace ombrevale::bitcoin {
namespace {

TEST(ApprovedSendFailureStage, MapsEachErrorToItsStage) {
    struct Case {
        SecurityError error;
        SendFailureStage stage;
    };
    // Locks and security holds both report WalletLocked. Both invalid_bitcoin_psbt texts report
    // PsbtValidationFailed. Crypto and passphrase-migration errors report local signing failure.
    // Invalid requests, missing wallets, JSON errors and watch-only import errors report
    // ApprovalMismatch.
    const Case cases[] = {
        {ErrorKind::WalletLocked, SendFailureStage::WalletLocked},
        {ErrorKind::SecurityHoldActive, SendFailureStage::WalletLocked},
        {ErrorKind::WatchOnlyNotAllowed, SendFailureStage::WatchOnly},
        {ErrorKind::CryptoFailure, SendFailureStage::LocalSigningFailed},
        {ErrorKind::PassphraseMigrationRequired, SendFailureStage::LocalSigningFailed},
        {SecurityError::invalid_bitcoin_psbt("approval signature is invalid"),
         SendFailureStage::PsbtValidationFailed},
        {SecurityError::invalid_bitcoin_psbt(
             "approved transaction does not match the authorized send binding"),
         SendFailureStage::PsbtValidationFailed},
        {ErrorKind::InvalidSigningRequest, SendFailureStage::ApprovalMismatch},
        {ErrorKind::WalletNotFound, SendFailureStage::ApprovalMismatch},
        {json::JsonError{"expected value at line 1 column 1"}, SendFailureStage::ApprovalMismatch},
        {SecurityError::invalid_watch_only_import("x"), SendFailureStage::ApprovalMismatch},
    };
    for (const Case& c : cases) {
        // to_string puts the failing error's text in the message.
        EXPECT_EQ(approved_send_failure_stage(c.error), c.stage) << c.error.to_string();
    }
}

}  // namespace
}  // namespace ombrevale::bitcoin
