// Stand-in for the password policy until its own source file lands: only the
// length rule (12 Unicode scalar values or more), then the byte comparison
// with the confirmation.
#include "main/password_policy.h"

namespace ombrevale::shell {

Expected<void, std::string> check_password_policy(std::string_view password,
                                                  std::string_view confirmation) {
    std::size_t scalars = 0;
    for (char c : password)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++scalars;
    if (scalars < 12) return unexpected(std::string(kPasswordPolicyInvalid));
    if (password != confirmation) return unexpected(std::string(kPasswordConfirmationMismatch));
    return {};
}

}  // namespace ombrevale::shell
