#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "webview/app_handle.h"

namespace ombrevale::webview {
namespace {

using Env = std::optional<std::string>;

struct FolderCase {
    const char* name;
    Env home, xdg_data, xdg_cache;
    const char* data;   // nullptr: no folder
    const char* cache;  // nullptr: no folder
};

// The XDG rules: an absolute variable wins; an empty or relative one is
// ignored and $HOME decides; without either there is no folder.
const FolderCase kFolderCases[] = {
    {"variables win", "/home/u", "/x/data", "/x/cache", "/x/data/app.id", "/x/cache"},
    {"home fallback", "/home/u", {}, {}, "/home/u/.local/share/app.id", "/home/u/.cache"},
    {"relative ignored", "/home/u", "rel/data", "rel/cache", "/home/u/.local/share/app.id",
     "/home/u/.cache"},
    {"empty ignored", "/home/u", "", "", "/home/u/.local/share/app.id", "/home/u/.cache"},
    {"variables without home", {}, "/x/data", "/x/cache", "/x/data/app.id", "/x/cache"},
    {"nothing set", {}, {}, {}, nullptr, nullptr},
    {"relative home", "home/u", {}, {}, nullptr, nullptr},
};

TEST(PathResolver, FollowsTheXdgRules) {
    for (const auto& c : kFolderCases) {
        SCOPED_TRACE(c.name);
        const PathResolver paths({c.home, c.xdg_data, c.xdg_cache}, "app.id");
        const auto data = paths.app_data_dir();
        const auto cache = paths.cache_home();
        ASSERT_EQ(data.has_value(), c.data != nullptr);
        ASSERT_EQ(cache.has_value(), c.cache != nullptr);
        if (c.data) {
            EXPECT_EQ(data->string(), c.data);
        }
        if (c.cache) {
            EXPECT_EQ(cache->string(), c.cache);
        }
    }
}

}  // namespace
}  // namespace ombrevale::webview
