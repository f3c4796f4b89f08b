// The failure stage an approved send records for an error of its own, of
// the wallet checks or of sign_approved_psbt, when the send-authorisation
// check has not recorded one already.
#pragma once

#include <cstdint>

#include "security/security_error.h"

namespace ombrevale::bitcoin {

// 11 for a locked wallet or security hold (SecurityError 0, 13); 12 for a
// watch-only wallet (10); 10 for local signing (19, 21); 9 for every
// approval or PSBT check (20); 8 for anything else, 9 ("invalid signing
// request") included.
std::uint8_t approved_send_failure_stage(const SecurityError& error);

}  // namespace ombrevale::bitcoin
