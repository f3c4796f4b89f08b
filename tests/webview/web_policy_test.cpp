/*
 * Checks the web view's policy functions against fixed tables: decide_navigation turns a
 * NavigationRequest into allow, deny or open in the browser; main_frame_may_show and
 * subframe_may_show decide which URIs each kind of frame may hold; direct_host_entry turns an
 * origin into a host and port entry or nothing. Each row is checked on its own, with its name or
 * input in the failure message, so one wrong verdict does not hide the rest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webview/web_policy.h"

namespace ombrevale::webview {
namespace {

using V = NavigationVerdict;

// One row: a label for the failure message, the request as the engine reports it, and the verdict
// expected.
struct NavigationCase {
    const char* name;
    NavigationRequest request;
    NavigationVerdict verdict;
};

// Only a link the user activated leaves for the browser, and only to https.
// {uri, new window, link clicked, user gesture, mouse button}
const NavigationCase kNavigationCases[] = {
    {"app root", {"app://localhost/", false, false, false, 0}, V::kAllow},
    {"app route", {"app://localhost/settings", false, true, true, 1}, V::kAllow},
    {"app origin alone", {"app://localhost", false, false, false, 0}, V::kAllow},
    {"look-alike host", {"app://localhost.example/", false, false, false, 0}, V::kDeny},
    {"look-alike host, clicked", {"app://localhostx/", false, true, true, 1}, V::kDeny},
    {"frame placeholder blank", {"about:blank", false, false, false, 0}, V::kAllow},
    {"frame placeholder srcdoc", {"about:srcdoc", false, false, false, 0}, V::kAllow},
    {"other about page", {"about:config", false, false, false, 0}, V::kDeny},
    {"followed https link", {"https://example.org/page", false, true, true, 1}, V::kOpenExternally},
    {"middle-clicked https link",
     {"https://example.org/", true, true, true, 2},
     V::kOpenExternally},
    {"followed link in a new window",
     {"https://example.org/", true, true, true, 1},
     V::kOpenExternally},
    {"link clicked by script", {"https://example.org/", false, true, false, 0}, V::kDeny},
    {"link clicked by script during the user's click",
     {"https://example.org/", false, true, true, 0},
     V::kDeny},
    {"script navigation during a click", {"https://example.org/", false, false, true, 0}, V::kDeny},
    {"script navigation with a button", {"https://example.org/", false, false, true, 1}, V::kDeny},
    {"window.open during a click", {"https://example.org/", true, false, true, 0}, V::kDeny},
    {"followed plain http link", {"http://example.org/", false, true, true, 1}, V::kDeny},
    {"followed file link", {"file:///etc/passwd", false, true, true, 1}, V::kDeny},
    {"followed javascript link", {"javascript:alert(1)", false, true, true, 1}, V::kDeny},
    {"followed data link", {"data:text/html,x", false, true, true, 1}, V::kDeny},
    {"bare https scheme", {"https://", false, true, true, 1}, V::kDeny},
    {"upper-case scheme", {"HTTPS://example.org/", false, true, true, 1}, V::kDeny},
    {"app page in a new window", {"app://localhost/", true, true, true, 1}, V::kDeny},
    {"blank new window", {"about:blank", true, false, true, 0}, V::kDeny},
};

// EXPECT lets every row run even after one fails. The rows show an https link leaving only when it
// was clicked with a mouse button and a user gesture, in the current window or a new one.
TEST(WebPolicy, DecidesEachNavigation) {
    for (const NavigationCase& c : kNavigationCases)
        EXPECT_EQ(decide_navigation(c.request), c.verdict) << c.name;
}

// The main frame shows the application alone; a subframe never shows it,
// and holds placeholders at most.
TEST(WebPolicy, KeepsEachFrameToItsDocuments) {
    // main and sub are the expected answers for the main frame and for a subframe.
    struct Case {
        const char* uri;
        bool main, sub;
    };
    // The look-alike host is refused in both frame kinds, and an https page is refused in both.
    const Case cases[] = {
        {"app://localhost/", true, false},      {"app://localhost/x.html", true, false},
        {"about:blank", false, true},           {"about:srcdoc", false, true},
        {"https://example.org/", false, false}, {"app://localhostx/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(main_frame_may_show(c.uri), c.main) << c.uri;
        EXPECT_EQ(subframe_may_show(c.uri), c.sub) << c.uri;
    }
}

// An origin with no port gets its scheme's default, 443 for https and 80 for http; IPv6 keeps its
// brackets. A path, a trailing slash, user info, an empty, zero, non-numeric or above-65535 port,
// an empty host, another scheme or no scheme gives nothing.
TEST(WebPolicy, WritesEachDirectOriginWithItsPort) {
    struct Case {
        const char* origin;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"https://127.0.0.1:18443", "127.0.0.1:18443"},
        {"https://wallet.example.com", "wallet.example.com:443"},
        {"http://127.0.0.1:18080", "127.0.0.1:18080"},
        {"http://service.example", "service.example:80"},
        {"https://[::1]:8443", "[::1]:8443"},
        {"https://[::1]", "[::1]:443"},
        {"https://wallet.example.com/", std::nullopt},
        {"https://wallet.example.com/api", std::nullopt},
        {"https://user@wallet.example.com", std::nullopt},
        {"https://wallet.example.com:", std::nullopt},
        {"https://wallet.example.com:0", std::nullopt},
        {"https://wallet.example.com:65536", std::nullopt},
        {"https://wallet.example.com:44x", std::nullopt},
        {"https://:443", std::nullopt},
        {"https://[]:443", std::nullopt},
        {"https://[::1", std::nullopt},
        {"https://", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"wallet.example.com", std::nullopt},
        {"", std::nullopt},
    };
    // Compares optionals, so a value given where none is expected, or the reverse, fails.
    for (const Case& c : cases) EXPECT_EQ(direct_host_entry(c.origin), c.entry) << c.origin;
}

}  // namespace
}  // namespace ombrevale::webview
