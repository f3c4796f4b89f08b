/*
 * Checks the wallet service's auto-lock texts for the security core. read_auto_lock_proof reads
 * the device-signed proof and returns its device key only after its length, expiry and wallet
 * checks pass. The signed policy is handled in two steps. verify_auto_lock_policy_statement checks
 * sizes, Base64 and the server key A signature, then reads the members.
 * check_auto_lock_policy_statement must then run on that result to match the nonce, wallet, device
 * and clock. Every refusal is the same InvalidSigningRequest.
 */
#include "server_auth/auto_lock_statements.h"

#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/json/reader.h"
#include "server_auth/statement_terms.h"

namespace ombrevale::server_auth {

Result<AutoLockProofTerms> read_auto_lock_proof(
    std::string_view proof, std::int64_t now_unix_ms,
    const std::optional<std::string>& bound_server_wallet_id) {
    if (!proof.starts_with(kAutoLockProofTagLine)) return unexpected(invalid_signing_request());
    // The limit covers the whole text, tag line included, so the JSON after the 29-byte tag may
    // take at most 2019 bytes.
    if (proof.size() > kMaxAutoLockProofBytes) return unexpected(invalid_signing_request());
    const auto value = read_tagged_json(proof, kAutoLockProofTagLine);
    if (!value) return unexpected(invalid_signing_request());
    const auto expires_at = i64_member(*value, "expiresAt");
    if (!expires_at || !proof_expiry_acceptable(*expires_at, now_unix_ms)) {
        return unexpected(invalid_signing_request());
    }
    // string_member gives nullopt for a missing or non-string member, which never equals a bound
    // id, so such a proof is refused like a wrong id.
    if (!bound_server_wallet_id || string_member(*value, "walletId") != *bound_server_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    // The device key is passed on unchecked and may be nullopt; the caller compares it later.
    return AutoLockProofTerms{string_member(*value, "devicePublicKey")};
}

Result<AutoLockPolicyStatement> verify_auto_lock_policy_statement(
    std::string_view payload, std::string_view signature,
    std::span<const std::uint8_t> server_key_a) {
    // Lengths are checked on the encoded texts before any decoding or signature work is spent on
    // them.
    if (payload.size() > kMaxAutoLockPolicyPayloadChars ||
        signature.size() > kMaxAutoLockPolicySignatureChars) {
        return unexpected(invalid_signing_request());
    }
    const auto payload_bytes = encoding::base64_decode(payload);
    const auto signature_bytes = encoding::base64_decode(signature);
    if (!payload_bytes || !signature_bytes ||
        signature_bytes->size() != crypto::kEd25519SignatureSize) {
        return unexpected(invalid_signing_request());
    }
    // A key of the wrong size or one that is not a valid curve point is refused before it reaches
    // the strict verifier.
    if (server_key_a.size() != crypto::kEd25519PublicKeySize ||
        !crypto::ed25519_is_valid_point(server_key_a) ||
        !crypto::ed25519_verify_strict(server_key_a, *payload_bytes, *signature_bytes)) {
        return unexpected(invalid_signing_request());
    }
    // Members are read only from payload bytes whose signature has already held.
    const auto value = json::parse(std::span<const std::uint8_t>(*payload_bytes));
    if (!value) return unexpected(invalid_signing_request());
    // Only the two times are required here; missing text members become nullopt and are refused by
    // the content check.
    const auto issued_at = i64_member(*value, "issuedAt");
    if (!issued_at) return unexpected(invalid_signing_request());
    const auto expires_at = i64_member(*value, "expiresAt");
    if (!expires_at) return unexpected(invalid_signing_request());
    return AutoLockPolicyStatement{
        *issued_at,
        *expires_at,
        string_member(*value, "domain"),
        string_member(*value, "nonce"),
        string_member(*value, "walletId"),
        string_member(*value, "devicePublicKey"),
        string_member(*value, "policy"),
    };
}

Result<AutoLockPolicy> check_auto_lock_policy_statement(const AutoLockPolicyStatement& statement,
                                                        const AutoLockPolicyContext& context) {
    if (statement.domain != kAutoLockPolicyDomain) return unexpected(invalid_signing_request());
    if (statement.nonce != context.sync_nonce) return unexpected(invalid_signing_request());
    if (!context.bound_server_wallet_id || statement.wallet_id != *context.bound_server_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    if (statement.device_public_key != context.device_public_key)
        return unexpected(invalid_signing_request());
    std::int64_t lifetime = 0;
    // The subtraction is overflow-checked. issuedAt 1000 with expiresAt 31000 gives 30000 and
    // passes. expiresAt INT64_MAX with issuedAt -1 would overflow and is refused.
    if (__builtin_sub_overflow(statement.expires_at, statement.issued_at, &lifetime) ||
        lifetime != kAutoLockPolicyLifetimeMs) {
        return unexpected(invalid_signing_request());
    }
    // saturating_add keeps now + 2000 from wrapping near the top of int64. With now 50000, an
    // issuedAt of 52000 passes and 52001 fails.
    if (statement.issued_at > saturating_add(context.now_unix_ms, kMaxPolicyIssueSkewMs)) {
        return unexpected(invalid_signing_request());
    }
    // The bound is strict: with now 60000, expiresAt 60001 passes and 60000 fails.
    if (context.now_unix_ms >= statement.expires_at) return unexpected(invalid_signing_request());
    const auto policy =
        statement.policy ? auto_lock_policy_from_text(*statement.policy) : std::nullopt;
    if (!policy) return unexpected(invalid_signing_request());
    return *policy;
}

}  // namespace ombrevale::server_auth
