/*
 * Serialises a profile-name proof as JSON and maps a SecurityError to one of three refusals, which
 * are then named as fixed codes. proof_refusal is the only classifier, and the two code functions
 * only name its result, so the profile-name and auto-lock operations sort errors the same way.
 */
#include "ipc/protected_settings.h"

namespace ombrevale {

void write_profile_name_proof(json::Writer& writer, const ProfileNameProof& proof) {
    // The keys are written in a fixed order, nativeNonce and then signature, with the field values
    // passed through unchanged.
    writer.begin_object()
        .key("nativeNonce")
        .string(proof.nativeNonce)
        .key("signature")
        .string(proof.signature)
        .end_object();
}

std::string profile_name_proof_json(const ProfileNameProof& proof) {
    std::string out;
    json::Writer writer(out);
    write_profile_name_proof(writer, proof);
    return out;
}

ProofRefusal proof_refusal(const SecurityError& error) {
    // Only two kinds are told apart. For example, InvalidSigningRequest (9) becomes Rejected.
    switch (error.kind()) {
        case ErrorKind::VaultAuthenticationFailed:
            return ProofRefusal::PasswordIncorrect;
        case ErrorKind::SecurityHoldActive:
            return ProofRefusal::SecurityHold;
        default:
            return ProofRefusal::Rejected;
    }
}

std::string_view profile_refusal_code(ProofRefusal refusal) {
    switch (refusal) {
        case ProofRefusal::PasswordIncorrect:
            return "PROFILE_PASSWORD_INCORRECT";
        case ProofRefusal::SecurityHold:
            return "PROFILE_SECURITY_HOLD";
        case ProofRefusal::Rejected:
            // A value outside the three enumerators also reaches the final return and gets the
            // rejection code.
            break;
    }
    return "PROFILE_AUTHORIZATION_REJECTED";
}

std::string_view auto_lock_refusal_code(ProofRefusal refusal) {
    switch (refusal) {
        case ProofRefusal::PasswordIncorrect:
            return "AUTO_LOCK_PASSWORD_INCORRECT";
        case ProofRefusal::SecurityHold:
            return "AUTO_LOCK_SECURITY_HOLD";
        case ProofRefusal::Rejected:
            break;
    }
    return "AUTO_LOCK_NATIVE_VERIFICATION_FAILED";
}

}  // namespace ombrevale
