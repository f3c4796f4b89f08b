#include "ipc/protected_settings.h"

namespace ombrevale {

ProofRefusal proof_refusal(const SecurityError& error) {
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
