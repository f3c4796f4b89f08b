#include "bitcoin/approved_send_stage.h"

#include <gtest/gtest.h>

namespace ombrevale::bitcoin {
namespace {

TEST(ApprovedSendFailureStage, MapsEachErrorToItsStage) {
    struct Case {
        SecurityError error;
        std::uint8_t stage;
    };
    const Case cases[] = {
        {ErrorKind::WalletLocked, 11},
        {ErrorKind::SecurityHoldActive, 11},
        {ErrorKind::WatchOnlyNotAllowed, 12},
        {ErrorKind::CryptoFailure, 10},
        {ErrorKind::PassphraseMigrationRequired, 10},
        {SecurityError::invalid_bitcoin_psbt("approval signature is invalid"), 9},
        {SecurityError::invalid_bitcoin_psbt(
             "approved transaction does not match the authorized send binding"),
         9},
        {ErrorKind::InvalidSigningRequest, 8},
        {ErrorKind::WalletNotFound, 8},
        {json::JsonError{"expected value at line 1 column 1"}, 8},
        {SecurityError::invalid_watch_only_import("x"), 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(approved_send_failure_stage(c.error), c.stage) << c.error.to_string();
    }
}

}  // namespace
}  // namespace ombrevale::bitcoin
