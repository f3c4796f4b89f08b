// The failure stage an approved send records for an error of its own, of
// the wallet checks or of sign_approved_psbt, when the send-authorisation
// check has not recorded one already.
#pragma once

#include "security/security_error.h"
#include "security/send_failure_stage.h"

namespace ombrevale::bitcoin {

// WalletLocked for a locked wallet or security hold (SecurityError 0, 13);
// WatchOnly for a watch-only wallet (10); LocalSigningFailed for local
// signing (19, 21); PsbtValidationFailed for every approval or PSBT check
// (20); ApprovalMismatch for anything else, 9 ("invalid signing request")
// included.
SendFailureStage approved_send_failure_stage(const SecurityError& error);

}  // namespace ombrevale::bitcoin
