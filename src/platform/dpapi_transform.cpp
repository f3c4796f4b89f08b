/*
 * Checks the inputs, runs one data-protection call through the injected DpapiSystem, and turns the
 * outcome into SecureBytes or a ProtectionError. transform checks sizes before the call, maps a
 * failed call's code through call_failure, and then checks the size of the output.
 */
#include "platform/dpapi_transform.h"

#include <limits>

namespace ombrevale::dpapi {
namespace {

bool fits_a_blob(std::span<const std::uint8_t> bytes) {
    // The system takes 32-bit lengths, so an input of 2^32 bytes or more is refused.
    return bytes.size() <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

ProtectionError call_failure(Direction direction, std::uint32_t last_error) {
    if (direction == Direction::Unprotect &&
        (last_error == kNteBadKeyState || last_error == kErrorInvalidData)) {
        return ProtectionError::AccountMismatch;
    }
    return ProtectionError::Unavailable;
}

ProtectionResult<SecureBytes> transform(const DpapiSystem& system, Direction direction,
                                        std::span<const std::uint8_t> data,
                                        std::span<const std::uint8_t> entropy) {
    if (data.empty() || entropy.empty() || !fits_a_blob(data) || !fits_a_blob(entropy)) {
        return unexpected(ProtectionError::Unavailable);
    }
    CallOutcome outcome = system.call(direction, data, entropy);
    if (!outcome.succeeded) return unexpected(call_failure(direction, outcome.last_error));
    if (!outcome.has_output) return unexpected(ProtectionError::Unavailable);
    // A protect must return some bytes, and an unprotect must return exactly kProtectedSecretSize
    // bytes.
    const bool usable = direction == Direction::Protect
                            ? !outcome.output.empty()
                            : outcome.output.size() == kProtectedSecretSize;
    if (!usable) return unexpected(ProtectionError::Unavailable);
    return std::move(outcome.output);
}

}  // namespace ombrevale::dpapi
