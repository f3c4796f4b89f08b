// Which certificate the program's pages accept for the wallet service on
// top of the system's trust, apart from the values built into the program
// so that other origins and certificates can be checked too.
#pragma once

#include <string_view>
#include <vector>

#include "webview/config.h"

namespace ombrevale::config {

// The certificate `pem` trusted for the host of `service_origin`
// ("https://host[:port]", host as the origin writes it, brackets of an
// IPv6 literal kept) and for no other host; nothing when pem is empty, so
// the system's trust alone decides.
[[nodiscard]] std::vector<webview::TrustedCertificate> service_trust(
    std::string_view service_origin, std::string_view pem);

}  // namespace ombrevale::config
