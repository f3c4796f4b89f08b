// The platform-independent half of Windows data protection for the current
// user: input checks, the mapping of the system's error codes to
// ProtectionErrors and the checks of its output. The system call itself sits
// behind DpapiSystem, so all of this is tested on every platform with a
// scripted system; the real one is in windows_dpapi_provider_win.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "platform/protection_provider.h"
#include "primitives/secure_memory.h"

namespace ombrevale::dpapi {

enum class Direction : std::uint8_t { Protect, Unprotect };

// NTE_BAD_KEY_STATE and ERROR_INVALID_DATA: what CryptUnprotectData reports
// for a value made for another user or with other entropy.
inline constexpr std::uint32_t kNteBadKeyState = 0x8009000Bu;
inline constexpr std::uint32_t kErrorInvalidData = 13u;

// What one CryptProtectData / CryptUnprotectData call gave.
struct CallOutcome {
    bool succeeded = false;
    std::uint32_t last_error = 0;  // GetLastError() after a failed call
    bool has_output = false;       // the call returned an output buffer
    SecureBytes output;            // a copy of that buffer (the system's is wiped and freed)
};

// One call of the system's data protection for the current user, with no
// description, prompt or flags.
class DpapiSystem {
  public:
    virtual ~DpapiSystem() = default;
    virtual CallOutcome call(Direction direction, std::span<const std::uint8_t> data,
                             std::span<const std::uint8_t> entropy) const = 0;
};

// The error of a failed system call: AccountMismatch for an unprotect that
// failed with kNteBadKeyState or kErrorInvalidData, Unavailable for every
// other code and for every protect.
ProtectionError call_failure(Direction direction, std::uint32_t last_error);

// Protects or unprotects through `system`. Empty data or entropy, and inputs
// too long for the system's 32-bit lengths, fail with Unavailable before any
// call. A failed call gives call_failure. A successful call without an output
// buffer, a protect with an empty output (it could never be unprotected) and
// an unprotect output other than 32 bytes fail with Unavailable.
ProtectionResult<SecureBytes> transform(const DpapiSystem& system, Direction direction,
                                        std::span<const std::uint8_t> data,
                                        std::span<const std::uint8_t> entropy);

}  // namespace ombrevale::dpapi
