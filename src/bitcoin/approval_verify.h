// Verification of the wallet service's signed approval of a PSBT.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "bitcoin/approval.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

// Proves that `envelope` was signed with the approval key (server key C), is
// of version 1, unexpired at `now_unix_seconds`, issued for
// `bound_server_wallet_id` and a supported network, and covers exactly the
// PSBT text `psbt_base64`; yields its payload. Checks, in order (the first
// failure ends the call):
//  1-2. both envelope texts are standard padded Base64;
//  3.   the approval key is a point of the curve;
//  4.   the signature is 64 bytes;
//       (these four: SecurityError 9, "invalid signing request")
//  5.   plain RFC 8032 verification over exactly the decoded payload bytes,
//       before anything of them is parsed ("approval signature is invalid");
//  6.   the bytes read as an ApprovalPayload ("approval payload is invalid";
//       the reader's own message is dropped);
//  7.   `approvalVersion` is 1 ("approval version is invalid");
//  8.   now < `expiresAt`, no allowance ("approval is expired");
//  9.   `walletId` equals the bound id byte for byte ("approval wallet does
//       not match");
//  10.  `network` is "mainnet", "signet" or "regtest" ("approval network is
//       invalid");
//  11.  the PSBT text is standard Base64 ("PSBT is not base64"); its bytes are
//       not parsed here;
//  12.  `psbtSha256` equals the SHA-256 of those bytes as hex, letter case
//       folded ("approval PSBT hash does not match").
// The quoted texts are details of SecurityError 20.
Result<ApprovalPayload> verify_approval_envelope(const ApprovalEnvelope& envelope,
                                                 std::string_view psbt_base64,
                                                 std::string_view bound_server_wallet_id,
                                                 std::uint64_t now_unix_seconds,
                                                 std::span<const std::uint8_t, 32> approval_key);

}  // namespace ombrevale::bitcoin
