// How the vault and the stores beside it report a failed key-protection call.
#pragma once

#include "platform/protection_provider.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale {

// DpapiAccountMismatch (16) for AccountMismatch, OsProtectionUnavailable (15)
// for Unavailable.
[[nodiscard]] SecurityError protection_failure(ProtectionError error);

// A provider's answer with its error turned into the security error above.
[[nodiscard]] Result<SecureBytes> with_security_error(ProtectionResult<SecureBytes> result);

}  // namespace ombrevale
