#include "bitcoin/approved_send_stage.h"

namespace ombrevale::bitcoin {

std::uint8_t approved_send_failure_stage(const SecurityError& error) {
    switch (error.kind()) {
        case ErrorKind::WalletLocked:
        case ErrorKind::SecurityHoldActive:
            return 11;
        case ErrorKind::WatchOnlyNotAllowed:
            return 12;
        case ErrorKind::CryptoFailure:
        case ErrorKind::PassphraseMigrationRequired:
            return 10;
        case ErrorKind::InvalidBitcoinPsbt:
            return 9;
        default:
            return 8;
    }
}

}  // namespace ombrevale::bitcoin
