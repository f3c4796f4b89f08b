// What the web view may load and reach, as plain decisions the GTK backend
// applies (and tests can drive without a window): which navigations stay in
// the view, which open in the user's browser, which frames may hold which
// documents, and which hosts the network layer may contact directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrevale::webview {

// True for a URI on the application's origin ("app://localhost" itself or
// any path under it), false for everything else.
[[nodiscard]] bool is_app_uri(std::string_view uri);

// True for "about:blank" and "about:srcdoc", the two documents a frame may
// hold besides the application's own.
[[nodiscard]] bool is_frame_placeholder_uri(std::string_view uri);

// One navigation the page asks for, as WebKit describes it.
struct NavigationRequest {
    std::string_view uri;
    // The page asked for a new window (window.open, a link with a target).
    bool new_window = false;
    // WebKit's link-clicked type: an anchor (or area) was activated.
    bool link_clicked = false;
    // The navigation happened while handling the user's input (a script
    // run by the user's click counts too).
    bool user_gesture = false;
    // The mouse button WebKit reports for the activation (1 primary, 2
    // middle, ...). It reports one only for the user's own click or key
    // press on the link, never for a link clicked by script (element.click()
    // or a made-up click event), even inside the user's click: 0 then.
    unsigned mouse_button = 0;
};

enum class NavigationVerdict {
    kAllow,           // load it in the view
    kDeny,            // ignore it
    kOpenExternally,  // ignore it in the view; open the URI in the user's browser
};

// The page stays on the application origin. A same-window navigation there,
// or to a frame placeholder (whose frame the caller checks later, see
// main_frame_may_show), is allowed. A link the user activated to an https
// address (link-clicked, with a user gesture and a mouse button) opens in
// the user's browser; everything else is denied: a script's navigation or
// window.open, even during the user's click, a link clicked by script, any
// other scheme.
[[nodiscard]] NavigationVerdict decide_navigation(const NavigationRequest& request);

// Whether a frame's document may be shown once loaded: the main frame only
// on the application origin; a subframe never on it (the interface uses no
// frames of its own, and one would boot a second interface inside the
// page), so a subframe holds placeholders at most.
[[nodiscard]] bool main_frame_may_show(std::string_view uri);
[[nodiscard]] bool subframe_may_show(std::string_view uri);

// The network layer's bypass entry for an origin the pages may reach
// directly: "host:port" with the scheme's default port written out
// ("[v6]:port" for an IPv6 literal), so that no other port of that host is
// reached past the refusing proxy. nullopt for anything but an "http://" or
// "https://" origin with a host and no path, user or query.
[[nodiscard]] std::optional<std::string> direct_host_entry(std::string_view origin);

}  // namespace ombrevale::webview
