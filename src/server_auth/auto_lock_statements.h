// The wallet service's two statements about a wallet's auto-lock choice:
// - the auto-lock proof text it asks the desktop to sign (with the device
//   key, after the password is re-checked) before it vouches for "never";
//   it carries no signature of the service;
// - the signed auto-lock policy, the only road to "never": Base64 of a JSON
//   object signed with server key A, echoing the core's one-use nonce.
//
// Pure functions over explicit inputs; the security core supplies the key,
// the clock, its nonce and its session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "security/auto_lock_policy.h"
#include "security/security_error.h"

namespace ombrevale::server_auth {

// The proof text's first line, line feed included (29 bytes).
inline constexpr std::string_view kAutoLockProofTagLine = "OMBREVALE-AUTO-LOCK-PROOF-v1\n";
inline constexpr std::size_t kMaxAutoLockProofBytes = 2048;

inline constexpr std::string_view kAutoLockPolicyDomain = "OMBREVALE-AUTO-LOCK-POLICY-v1";
inline constexpr std::size_t kMaxAutoLockPolicyPayloadChars = 4096;
inline constexpr std::size_t kMaxAutoLockPolicySignatureChars = 128;
inline constexpr std::int64_t kAutoLockPolicyLifetimeMs = 30000;
// How far ahead of the local clock the service's issue time may lie.
inline constexpr std::int64_t kMaxPolicyIssueSkewMs = 2000;

// What the core needs of a checked auto-lock proof.
struct AutoLockProofTerms {
    // The `devicePublicKey` member when it is a string; compared with the
    // re-opened wallet only after the password check.
    std::optional<std::string> device_public_key;
};

// Reads an auto-lock proof text. In this order, each failing with
// InvalidSigningRequest (9): `proof` does not begin with the tag line; it is
// longer than 2048 bytes; the rest is not one JSON value; `expiresAt` is not
// a signed 64-bit integer (no fraction, no exponent) with now < expiresAt <=
// now + 125000 (the sum saturating); no bound server wallet, or `walletId`
// not a string equal to it byte for byte. Other members are ignored.
Result<AutoLockProofTerms> read_auto_lock_proof(
    std::string_view proof, std::int64_t now_unix_ms,
    const std::optional<std::string>& bound_server_wallet_id);

// The members of a signed policy whose signature holds. The two times are
// integers; every text is nullopt when missing or not a string, which the
// content check refuses like a wrong value.
struct AutoLockPolicyStatement {
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
    std::optional<std::string> domain;
    std::optional<std::string> nonce;
    std::optional<std::string> wallet_id;
    std::optional<std::string> device_public_key;
    std::optional<std::string> policy;
};

// Checks the service's signature over a policy and reads its members. In
// this order, each failing with InvalidSigningRequest (9): `payload` longer
// than 4096 characters or `signature` longer than 128; either not canonical
// padded standard Base64, or the signature not 64 bytes; `server_key_a` not
// 32 bytes of a curve point; strict Ed25519 verification over the decoded
// payload bytes fails; the payload is not one JSON value; `issuedAt`, then
// `expiresAt`, not a signed 64-bit integer.
Result<AutoLockPolicyStatement> verify_auto_lock_policy_statement(
    std::string_view payload, std::string_view signature,
    std::span<const std::uint8_t> server_key_a);

// What a policy must match in the core.
struct AutoLockPolicyContext {
    std::string_view sync_nonce;
    const std::optional<std::string>& bound_server_wallet_id;
    std::string_view device_public_key;
    std::int64_t now_unix_ms = 0;
};

// The policy a verified statement puts into force. In this order, each
// failing with InvalidSigningRequest (9), texts compared byte for byte:
// `domain` is "OMBREVALE-AUTO-LOCK-POLICY-v1"; `nonce` is the sync nonce; a
// bound server wallet exists and `walletId` is it; `devicePublicKey` is the
// session's; `expiresAt` - `issuedAt` is exactly 30000 (an overflow fails);
// `issuedAt` <= now + 2000 (saturating); now < `expiresAt`; `policy` is
// "never", "15m", "30m" or "1h".
Result<AutoLockPolicy> check_auto_lock_policy_statement(const AutoLockPolicyStatement& statement,
                                                        const AutoLockPolicyContext& context);

}  // namespace ombrevale::server_auth
