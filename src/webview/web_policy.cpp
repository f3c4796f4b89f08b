/*
 * Decides which URIs the web view may load, frame or send to the user's browser, and turns an
 * origin into a host:port bypass entry. Each check is a prefix or equality test on string_view;
 * decide_navigation and the frame checks reuse is_app_uri and is_frame_placeholder_uri.
 */
#include "webview/web_policy.h"

#include <algorithm>

#include "webview/config.h"

namespace ombrevale::webview {

namespace {

constexpr std::string_view kHttps = "https://";

bool is_https_address(std::string_view uri) {
    return uri.size() > kHttps.size() && uri.substr(0, kHttps.size()) == kHttps;
}

// A decimal port from 1 to 65535.
bool valid_port(std::string_view text) {
    // Five digits at most keeps the value below 100000, so the unsigned sum cannot wrap; "0" and
    // "65536" then fail the range test.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned value = 0;
    for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    return value >= 1 && value <= 65535;
}

}  // namespace

bool is_app_uri(std::string_view uri) {
    // The character after the origin must be '/' or nothing, so a longer host or a port after the
    // same prefix is refused.
    return uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
           (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/');
}

bool is_frame_placeholder_uri(std::string_view uri) {
    return uri == "about:blank" || uri == "about:srcdoc";
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
    if (!request.new_window && (is_app_uri(request.uri) || is_frame_placeholder_uri(request.uri)))
        return NavigationVerdict::kAllow;
    // new_window is not tested here, so a user-clicked https link that asks for a new window also
    // opens externally.
    if (request.link_clicked && request.user_gesture && request.mouse_button != 0 &&
        is_https_address(request.uri))
        return NavigationVerdict::kOpenExternally;
    return NavigationVerdict::kDeny;
}

bool main_frame_may_show(std::string_view uri) {
    return is_app_uri(uri);
}

bool subframe_may_show(std::string_view uri) {
    return is_frame_placeholder_uri(uri);
}

std::optional<std::string> direct_host_entry(std::string_view origin) {
    std::string_view port = "443";
    std::string_view rest;
    if (origin.starts_with("https://")) {
        rest = origin.substr(8);
    } else if (origin.starts_with("http://")) {
        rest = origin.substr(7);
        port = "80";
    } else {
        return std::nullopt;
    }
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string_view::npos) return std::nullopt;
    std::string_view host = rest;
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        host = rest.substr(0, close + 1);
        std::string_view tail = rest.substr(close + 1);
        if (!tail.empty()) {
            if (tail.front() != ':' || !valid_port(tail.substr(1))) return std::nullopt;
            port = tail.substr(1);
        }
    } else if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.empty() || !valid_port(port)) return std::nullopt;
    }
    return std::string(host) + ":" + std::string(port);
}

}  // namespace ombrevale::webview
