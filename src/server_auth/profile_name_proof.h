// The wallet service's challenge for a display-name change and the text the
// desktop signs in answer. The service sends a proof text (a tag line and a
// JSON object naming the wallet, the device key, the name commitment and an
// expiry) signed with server key A; the desktop signs the same text, a line
// feed and a fresh nonce of its own with the wallet's device key.
//
// Pure functions over explicit inputs; the security core supplies the key,
// the clock and its session, and re-checks the password in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "primitives/json/value.h"
#include "security/security_error.h"

namespace ombrevale::server_auth {

// The proof text's first line, line feed included (32 bytes).
inline constexpr std::string_view kProfileNameProofTagLine = "OMBREVALE-PROFILE-NAME-PROOF-v1\n";
inline constexpr std::size_t kMaxProfileNameProofBytes = 2048;
inline constexpr std::size_t kMaxChallengeSignatureChars = 128;

// Checks the service's signature over a proof text and reads the text's JSON.
// In this order, each failing with InvalidSigningRequest (9): `proof` longer
// than 2048 bytes or `challenge_signature` longer than 128 characters;
// the signature not canonical padded standard Base64 of exactly 64 bytes;
// `server_key_a` not 32 bytes of a curve point; strict Ed25519 verification
// over the whole proof text (tag line included) fails; the text does not
// begin with the tag line; the rest is not one JSON value.
Result<json::Value> verify_profile_name_challenge(std::string_view proof,
                                                  std::string_view challenge_signature,
                                                  std::span<const std::uint8_t> server_key_a);

// What the core needs of a checked proof.
struct ProfileNameProofTerms {
    // Wall-clock Unix milliseconds.
    std::int64_t expires_at = 0;
    // The `devicePublicKey` member when it is a string; the core compares it
    // with the re-opened wallet only after the password check.
    std::optional<std::string> device_public_key;
};

// The proof's terms against the core's state. In this order, each failing
// with InvalidSigningRequest (9): `expiresAt` not a signed 64-bit integer
// (no fraction, no exponent) with now < expiresAt <= now + 125000 (the sum
// saturating); no bound server wallet, or `walletId` not a string equal to
// it byte for byte; `nameCommitment` not a string equal to `commitment`.
Result<ProfileNameProofTerms> check_profile_name_proof(
    const json::Value& proof, std::int64_t now_unix_ms,
    const std::optional<std::string>& bound_server_wallet_id, std::string_view commitment);

// The text the device key signs: the proof text exactly as received, one
// line feed, the native nonce.
std::string profile_name_signed_text(std::string_view proof, std::string_view native_nonce);

// The pending request's proof hash: lowercase hex SHA-256 of the signed text.
std::string profile_name_proof_hash(std::string_view signed_text);

}  // namespace ombrevale::server_auth
