/*
 * Handles the service's signed display-name challenge. verify_profile_name_challenge checks the
 * signature over the raw proof text before any JSON is read. check_profile_name_proof then tests
 * the parsed terms against the caller's clock and session. The last two functions build the text
 * the device key signs and its hash.
 */
#include "server_auth/profile_name_proof.h"

#include "primitives/bytes.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/statement_terms.h"

namespace ombrevale::server_auth {

Result<json::Value> verify_profile_name_challenge(std::string_view proof,
                                                  std::string_view challenge_signature,
                                                  std::span<const std::uint8_t> server_key_a) {
    // Lengths are checked before any decoding or verification work.
    if (proof.size() > kMaxProfileNameProofBytes ||
        challenge_signature.size() > kMaxChallengeSignatureChars) {
        return unexpected(invalid_signing_request());
    }
    const auto signature = encoding::base64_decode(challenge_signature);
    if (!signature || signature->size() != crypto::kEd25519SignatureSize) {
        return unexpected(invalid_signing_request());
    }
    // Verification covers the raw bytes, tag line included, so the JSON read next comes only from
    // signed text.
    if (server_key_a.size() != crypto::kEd25519PublicKeySize ||
        !crypto::ed25519_is_valid_point(server_key_a) ||
        !crypto::ed25519_verify_strict(server_key_a, bytes_of(proof), *signature)) {
        return unexpected(invalid_signing_request());
    }
    auto value = read_tagged_json(proof, kProfileNameProofTagLine);
    if (!value) return unexpected(invalid_signing_request());
    return std::move(*value);
}

Result<ProfileNameProofTerms> check_profile_name_proof(
    const json::Value& proof, std::int64_t now_unix_ms,
    const std::optional<std::string>& bound_server_wallet_id, std::string_view commitment) {
    const auto expires_at = i64_member(proof, "expiresAt");
    if (!expires_at || !proof_expiry_acceptable(*expires_at, now_unix_ms)) {
        return unexpected(invalid_signing_request());
    }
    const auto wallet_id = string_member(proof, "walletId");
    // With no bound wallet the proof is refused whatever its walletId says.
    if (!bound_server_wallet_id || wallet_id != *bound_server_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    if (string_member(proof, "nameCommitment") != commitment)
        return unexpected(invalid_signing_request());
    // The device key is passed on without being checked here.
    return ProfileNameProofTerms{*expires_at, string_member(proof, "devicePublicKey")};
}

std::string profile_name_signed_text(std::string_view proof, std::string_view native_nonce) {
    std::string text;
    text.reserve(proof.size() + 1 + native_nonce.size());
    // Nothing is escaped: proof "P" and nonce "N" give "P\nN".
    text.append(proof).push_back('\n');
    text.append(native_nonce);
    return text;
}

std::string profile_name_proof_hash(std::string_view signed_text) {
    // The 32-byte digest becomes 64 lowercase hex digits.
    return encoding::hex_lower(crypto::sha256(signed_text));
}

}  // namespace ombrevale::server_auth
