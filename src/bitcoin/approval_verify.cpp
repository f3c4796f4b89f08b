/*
 * Checks a wallet-service approval envelope against a PSBT and returns the approval's payload only
 * when every check passes. It decodes both Base64 texts, checks the key and the signature size,
 * and verifies the signature over the raw payload bytes. Only then does it parse the payload and
 * check its version, expiry, wallet, network and PSBT digest. Faults found before verification
 * return a bare invalid-signing-request error; later faults carry a fixed detail text.
 */
#include "bitcoin/approval_verify.h"

#include <optional>
#include <vector>

#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/ascii.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale::bitcoin {

namespace {

using encoding::equal_ignoring_ascii_case;

bool is_supported_network(std::string_view word) {
    // Exact, case-sensitive match on the same three words parse_bitcoin_network accepts, so
    // "testnet" or "Mainnet" fails here.
    return word == "mainnet" || word == "signet" || word == "regtest";
}

SecurityError detail(const char* text) {
    return SecurityError::invalid_bitcoin_psbt(text);
}

}  // namespace

Result<ApprovalPayload> verify_approval_envelope(const ApprovalEnvelope& envelope,
                                                 std::string_view psbt_base64,
                                                 std::string_view bound_server_wallet_id,
                                                 std::uint64_t now_unix_seconds,
                                                 std::span<const std::uint8_t, 32> approval_key) {
    const auto payload_bytes = encoding::base64_decode(envelope.payload_base64);
    if (!payload_bytes) return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    const auto signature = encoding::base64_decode(envelope.signature_base64);
    if (!signature) return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    // A key that is not a curve point is refused here as error 9, so it never reaches verification
    // as a signature failure.
    if (!crypto::ed25519_is_valid_point(approval_key)) {
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    if (signature->size() != crypto::kEd25519SignatureSize) {
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    // The signed message is the payload bytes themselves: nothing is parsed
    // before the signature holds.
    if (!crypto::ed25519_verify_plain(approval_key, *payload_bytes, *signature)) {
        return unexpected(detail("approval signature is invalid"));
    }

    auto read = ApprovalPayload::deserialize(*payload_bytes);
    if (!read) return unexpected(detail("approval payload is invalid"));
    ApprovalPayload payload = std::move(*read);
    if (payload.approval_version != 1) return unexpected(detail("approval version is invalid"));
    // The expiry bound is exclusive: with expires_at 1000, now 999 passes and now 1000 is already
    // expired.
    if (now_unix_seconds >= payload.expires_at) return unexpected(detail("approval is expired"));
    // Plain byte comparison, with no trimming and no case folding.
    if (payload.wallet_id != bound_server_wallet_id) {
        return unexpected(detail("approval wallet does not match"));
    }
    if (!is_supported_network(payload.network)) {
        return unexpected(detail("approval network is invalid"));
    }

    const auto psbt_bytes = encoding::base64_decode(psbt_base64);
    if (!psbt_bytes) return unexpected(detail("PSBT is not base64"));
    // Lowercase hex of the 32-byte digest, 64 characters; the case-folded comparison also lets an
    // uppercase psbtSha256 match.
    const std::string digest = encoding::hex_lower(crypto::sha256(*psbt_bytes));
    if (!equal_ignoring_ascii_case(payload.psbt_sha256, digest)) {
        return unexpected(detail("approval PSBT hash does not match"));
    }
    return payload;
}

}  // namespace ombrevale::bitcoin
