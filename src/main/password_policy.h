// The password policy every newly chosen password passes before it reaches
// the security core.
#pragma once

#include <string>
#include <string_view>

#include "primitives/result.h"

namespace ombrevale::shell {

inline constexpr std::string_view kPasswordPolicyInvalid = "PASSWORD_POLICY_INVALID";
inline constexpr std::string_view kPasswordConfirmationMismatch = "PASSWORD_CONFIRMATION_MISMATCH";

// Success, or kPasswordPolicyInvalid when the password breaks the policy,
// else kPasswordConfirmationMismatch when the confirmation differs from it
// byte for byte. Reads both texts in place and keeps no copy.
[[nodiscard]] Expected<void, std::string> check_password_policy(std::string_view password,
                                                                std::string_view confirmation);

}  // namespace ombrevale::shell
