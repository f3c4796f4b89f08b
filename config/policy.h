// How the content-security policy text is put together, apart from the
// values built into the program so that other origins and scripts can be
// checked too.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ombrevale::config {

// The policy's ten directives in their fixed order, separated by "; ", as
// config/content-security-policy.txt writes them: script-src is 'self'
// followed by script_hash_sources (each already in the quoted
// "'sha256-...'" form); connect-src is 'self' followed by service_origin. The page may fetch
// nothing else: the update feed is read by the native side.
[[nodiscard]] std::string compose_content_security_policy(
    std::string_view service_origin, std::span<const std::string_view> script_hash_sources);

}  // namespace ombrevale::config
