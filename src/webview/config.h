// What a web-view application is built from: its identity, its one window,
// the content-security policy sent with every page, and the table of
// embedded assets the page is served from. Fixed at build time and owned by
// the application for the life of the process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "webview/assets.h"

namespace ombrevale::webview {

// The custom scheme the embedded assets are served on, and the origin of
// every page of the application ("app://localhost"). The page is a secure
// context on it; invokes are accepted only from a main frame on it.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

struct WindowConfig {
    std::string label;  // the name hooks and commands know the window by
    std::string title;
    std::string start_page;  // a path of the asset table, without the leading "/"
    int width = 0;           // logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

// The address a window opens its start page at: the application origin and
// the page's path, where a final "index.html" is left out, as a web server
// shows a folder's index page at the folder's own path. An interface that
// routes on the page path then starts at "/", which the asset table answers
// with "/index.html" all the same.
inline std::string start_address(std::string_view start_page) {
    constexpr std::string_view kIndex = "index.html";
    if (start_page.ends_with(kIndex) &&
        (start_page.size() == kIndex.size() ||
         start_page[start_page.size() - kIndex.size() - 1] == '/')) {
        start_page.remove_suffix(kIndex.size());
    }
    return std::string(kAppOrigin) + "/" + std::string(start_page);
}

// A server certificate the application's pages accept for one host on top
// of the system's trust, such as a development server's self-signed one. It
// is trusted for that host only, and only when the server presents exactly
// this certificate.
struct TrustedCertificate {
    std::string host;  // as the page's URLs write it: "127.0.0.1", "[::1]", "example.org"
    std::string pem;   // one PEM "CERTIFICATE" block
};

struct AppConfig {
    std::string product_name;
    std::string version;     // answered to the page's version query
    std::string identifier;  // the last component of the per-user data folder
    WindowConfig window;
    // Sent as the Content-Security-Policy header of every served asset.
    std::string content_security_policy;
    // Extra trust for the pages' HTTPS requests; empty: the system's alone.
    std::vector<TrustedCertificate> trusted_certificates;
    // The origins ("https://host[:port]") the pages may reach over the
    // network. Everything else the web view would contact (preconnects, DNS
    // prefetches, prefetches, speculative loads) goes to a proxy of the
    // program's own that refuses it, so no other name is looked up and no
    // other host or port is connected to. Empty: nothing is reached.
    std::vector<std::string> network_origins;
};

// Everything the framework is started with.
struct Context {
    AppConfig config;
    AssetTable assets;
};

}  // namespace ombrevale::webview
