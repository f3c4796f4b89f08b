// Looking up the embedded assets and typing them for the page.
#include "webview/assets.h"
#include "webview/config.h"

#include <gtest/gtest.h>

#include <array>

namespace ombrevale::webview {
namespace {

// "/index.html" is the start page, and "/index.html.bak" begins with its path, so a lookup
// matching by prefix rather than by the whole path would show up in the cases below.
constexpr std::array<Asset, 4> kEntries{{
    {"/assets/app.js", "app"},
    {"/favicon.svg", "icon"},
    {"/index.html", "start"},
    {"/index.html.bak", "old"},
}};

TEST(AssetTable, FindsExactPathsAndFallsBackToTheStartPage) {
    const AssetTable table(kEntries);
    // Each case gives the expected find result and resolve result; wherever find gives nullptr,
    // resolve is expected to give the start page's bytes "start".
    const struct {
        std::string_view path;
        const char* found;     // bytes of find(path), or nullptr
        const char* resolved;  // bytes of resolve(path)
    } cases[] = {
        {"/assets/app.js", "app", "app"},
        {"/index.html", "start", "start"},
        {"/index.html.bak", "old", "old"},
        {"/settings", nullptr, "start"},
        {"/", nullptr, "start"},
        {"", nullptr, "start"},
        {"/Favicon.svg", nullptr, "start"},  // paths are exact, letter case included
        {"/favicon.svg/", nullptr, "start"},
        {"assets/app.js", nullptr, "start"},
        {"/index.htm", nullptr, "start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        const Asset* found = table.find(c.path);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            // The entry found must carry the asked path itself, so a hit on a neighbouring entry
            // fails here.
            EXPECT_EQ(found->path, c.path);
            EXPECT_EQ(found->bytes, c.found);
        }
        const Asset* resolved = table.resolve(c.path);
        // With "/index.html" in the table, resolve is expected never to return nullptr.
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(resolved->bytes, c.resolved);
    }
}

// Without "/index.html" there is nothing to fall back to, so resolve gives nullptr; a
// default-constructed table holds no entries at all.
TEST(AssetTable, ResolvesNothingWithoutAStartPage) {
    const std::array<Asset, 1> only_icon{{{"/favicon.svg", "icon"}}};
    EXPECT_EQ(AssetTable(only_icon).resolve("/settings"), nullptr);
    EXPECT_EQ(AssetTable().resolve("/index.html"), nullptr);
    EXPECT_EQ(AssetTable().find("/"), nullptr);
}

// The interface routes on the page path: its start page must open at "/".
TEST(StartAddress, LeavesOutAFinalIndexPage) {
    // Only a final segment that is exactly "index.html" is dropped, keeping the slash before it:
    // "app/index.html" opens at ".../app/", while "myindex.html" and "index.html.bak" stay whole,
    // and an empty start page opens at the root.
    const struct {
        std::string_view start_page;
        std::string_view address;
    } cases[] = {
        {"index.html", "app://localhost/"},
        {"app/index.html", "app://localhost/app/"},
        {"start.html", "app://localhost/start.html"},
        {"myindex.html", "app://localhost/myindex.html"},
        {"index.html.bak", "app://localhost/index.html.bak"},
        {"", "app://localhost/"},
    };
    for (const auto& c : cases) EXPECT_EQ(start_address(c.start_page), c.address) << c.start_page;
}

// Only the extension of the final segment counts, in any letter case: "/folder.js/file" has none,
// and ".gz" or ".bak" are unlisted, so each falls to "application/octet-stream".
TEST(MimeType, FollowsTheExtensionInAnyCase) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/INDEX.HTML", "text/html; charset=utf-8"},
        {"/assets/App-x1.js", "text/javascript; charset=utf-8"},
        {"/assets/m.MJS", "text/javascript; charset=utf-8"},
        {"/assets/style-a.css", "text/css; charset=utf-8"},
        {"/robots.txt", "text/plain; charset=utf-8"},
        {"/data.json", "application/json"},
        {"/favicon.svg", "image/svg+xml"},
        {"/logo.Png", "image/png"},
        {"/photo.jpeg", "image/jpeg"},
        {"/font.woff2", "font/woff2"},
        {"/font.woff", "font/woff"},
        {"/module.wasm", "application/wasm"},
        {"/archive.tar.gz", "application/octet-stream"},
        {"/index.html.bak", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
        {"/folder.js/file", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace ombrevale::webview
