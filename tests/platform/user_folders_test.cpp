/*
 * Checks how application_data_folder and key_protection_folder build the application's data and
 * key folders from a UserFolderEnvironment of HOME, XDG data and XDG config values.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

namespace ombrevale {
namespace {

using std::nullopt;

// An XDG value counts only when it is non-empty and absolute. Otherwise HOME/.local/share or
// HOME/.config is used, and HOME must itself be non-empty and absolute, or the result is nullopt.
TEST(UserFolders, FollowTheXdgRules) {
    struct Case {
        const char* what;
        UserFolderEnvironment env;
        std::optional<std::string> data;
        std::optional<std::string> config;
    } cases[] = {
        {"XDG values win",
         {"/home/ana", "/data", "/config"},
         "/data/systems.fennmoor.ombrevale",
         "/config/systems.fennmoor.ombrevale"},
        {"unset XDG values fall back to HOME",
         {"/home/ana", nullopt, nullopt},
         "/home/ana/.local/share/systems.fennmoor.ombrevale",
         "/home/ana/.config/systems.fennmoor.ombrevale"},
        {"empty and relative XDG values are ignored",
         {"/home/ana", "", "relative/config"},
         "/home/ana/.local/share/systems.fennmoor.ombrevale",
         "/home/ana/.config/systems.fennmoor.ombrevale"},
        {"no usable HOME: only absolute XDG values give a folder",
         {nullopt, "/data", nullopt},
         "/data/systems.fennmoor.ombrevale",
         nullopt},
        {"relative HOME is not used", {"home/ana", nullopt, ""}, nullopt, nullopt},
        {"empty HOME is not used", {"", nullopt, nullopt}, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        auto data = application_data_folder(c.env);
        auto config = key_protection_folder(c.env);
        // Paths are compared as optional strings, so a missing folder matches an expected nullopt.
        EXPECT_EQ(data ? std::optional(data->string()) : nullopt, c.data) << c.what;
        EXPECT_EQ(config ? std::optional(config->string()) : nullopt, c.config) << c.what;
    }
}

}  // namespace
}  // namespace ombrevale
