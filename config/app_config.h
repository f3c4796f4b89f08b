// The desktop program's built-in configuration: its identity, its one
// window, the content-security policy of its pages, the update feed it
// trusts, its package information and the embedded web interface. Nothing is
// read from a file at run time; the deployment values are fixed when the
// program is configured.
#pragma once

#include <string>
#include <string_view>

#include "webview/config.h"

namespace ombrevale::config {

// Identity, window, policy and the embedded assets, for the framework to
// start with. Builds a fresh value on each call.
[[nodiscard]] webview::Context built_in_context();

// The content-security policy text sent with every page: ten directives,
// script-src carrying the hash source of every embedded script and
// connect-src naming the wallet service's origin.
[[nodiscard]] std::string content_security_policy();

struct UpdateSettings {
    std::string endpoint;    // the update feed's HTTPS address (".../updates/latest.json")
    std::string public_key;  // Base64 of the feed's two-line minisign public-key file
    std::string windows_install_mode;
    // PEM certificate accepted for the feed's host on top of the system's
    // trust (OMBREVALE_UPDATE_CERTIFICATE); empty: the system's trust alone.
    std::string certificate_pem;
};

// What the trusted-update commands check and install updates with.
[[nodiscard]] UpdateSettings update_settings();

struct PackageInfo {
    std::string name, version, authors, description, package_name;
};

[[nodiscard]] PackageInfo package_info();

// The wallet service's HTTPS origin ("https://host[:port]", no path); its
// interface lives under origin + "/api".
[[nodiscard]] std::string_view service_origin();

}  // namespace ombrevale::config
