// The shell's rules for a password the user newly chooses (a new wallet, a
// restore from the recovery phrase, a portable backup), checked before the
// password reaches the security core. Passwords that open or prove an
// existing wallet are not checked here.
#pragma once

#include <string>
#include <string_view>

#include "primitives/result.h"

namespace ombrevale::shell {

// The two answers a refused check gives, passed to the page unchanged as the
// command's error text.
inline constexpr std::string_view kPasswordPolicyInvalid = "PASSWORD_POLICY_INVALID";
inline constexpr std::string_view kPasswordConfirmationMismatch = "PASSWORD_CONFIRMATION_MISMATCH";

// Checks password against the policy, then compares it with confirmation.
// The password (UTF-8; malformed UTF-8 is refused) must hold 12 to 128
// Unicode scalar values, at least one upper-case letter (Lu) and one decimal
// digit (Nd) of any script and at least one of the 32 ASCII punctuation
// characters (U+0021-U+002F, U+003A-U+0040, U+005B-U+0060, U+007B-U+007E);
// every other character must be a letter (L), mark (M) or decimal digit (Nd)
// that is neither Default_Ignorable_Code_Point, Extended_Pictographic nor
// U+20E3 and, above U+007F, has no Emoji property. Any breach answers
// kPasswordPolicyInvalid without saying which rule failed, and the
// confirmation is then not looked at. A valid password whose confirmation
// differs in any byte (no normalisation, trimming or case folding) answers
// kPasswordConfirmationMismatch; that comparison takes time that depends only
// on the two lengths. Both texts are read in place: nothing is copied,
// changed or kept, so wiping them stays the caller's duty. Holds no state.
[[nodiscard]] Expected<void, std::string> check_password_policy(std::string_view password,
                                                                std::string_view confirmation);

}  // namespace ombrevale::shell
