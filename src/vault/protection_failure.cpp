/*
 * Translates a key-protection provider's failure into the vault's security error: an account
 * mismatch keeps its own kind, and every other failure reads as protection unavailable.
 */
#include "vault/protection_failure.h"

namespace ombrevale {

SecurityError protection_failure(ProtectionError error) {
    return error == ProtectionError::AccountMismatch ? ErrorKind::DpapiAccountMismatch
                                                     : ErrorKind::OsProtectionUnavailable;
}

Result<SecureBytes> with_security_error(ProtectionResult<SecureBytes> result) {
    if (!result) return unexpected(protection_failure(result.error()));
    return std::move(*result);
}

}  // namespace ombrevale
