// The answers of the core's protected-setting operations: the profile-name
// proof and its codes, and the codes of the auto-lock password proof. These
// operations answer a fixed code instead of a SecurityError, so the web
// interface can tell a wrong password and a hold from every other refusal
// without learning which check failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "primitives/json/writer.h"
#include "security/security_error.h"

namespace ombrevale {

// What prove_profile_name answers: the desktop's half of the profile-name
// exchange, sent on to the wallet service.
struct ProfileNameProof {
    // 64 lowercase hex digits of 32 fresh random bytes.
    std::string nativeNonce;
    // Padded standard Base64 of the device key's Ed25519 signature over the
    // proof text, a line feed and nativeNonce.
    std::string signature;
};

// {"nativeNonce":...,"signature":...}
void write_profile_name_proof(json::Writer& writer, const ProfileNameProof& proof);
std::string profile_name_proof_json(const ProfileNameProof& proof);

// Why a password proof was refused, as the web interface sees it.
enum class ProofRefusal : std::uint8_t {
    PasswordIncorrect,  // exactly VaultAuthenticationFailed (6)
    SecurityHold,       // exactly SecurityHoldActive (13): back-off or hold
    Rejected,           // every other error
};

// The refusal an error becomes.
ProofRefusal proof_refusal(const SecurityError& error);

// "PROFILE_PASSWORD_INCORRECT", "PROFILE_SECURITY_HOLD" or
// "PROFILE_AUTHORIZATION_REJECTED".
std::string_view profile_refusal_code(ProofRefusal refusal);

// "AUTO_LOCK_PASSWORD_INCORRECT", "AUTO_LOCK_SECURITY_HOLD" or
// "AUTO_LOCK_NATIVE_VERIFICATION_FAILED".
std::string_view auto_lock_refusal_code(ProofRefusal refusal);

}  // namespace ombrevale
