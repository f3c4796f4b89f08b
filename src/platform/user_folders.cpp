/*
 * Works out the per-user folders for application data and for key protection from XDG variables
 * and the home folder. folder prefers the XDG value and falls back to a fixed path under home,
 * then appends kApplicationId. A value that is unset, empty or relative is skipped.
 * current_user_folder_environment reads the variables once and takes home from the password
 * database only when HOME is unset.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ombrevale {
namespace {

bool usable(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/';
}

std::optional<std::filesystem::path> folder(const std::optional<std::string>& xdg_value,
                                            const std::optional<std::string>& home,
                                            std::string_view home_relative) {
    std::filesystem::path base;
    if (usable(xdg_value)) {
        base = *xdg_value;
    } else if (usable(home)) {
        // For example, with XDG_CONFIG_HOME unset and home "/home/u", the key folder is
        // "/home/u/.config" / kApplicationId.
        base = std::filesystem::path(*home) / home_relative;
    } else {
        return std::nullopt;
    }
    return base / kApplicationId;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> password_database_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // When sysconf reports no limit (-1), a 16384-byte buffer is used instead.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A failed lookup, no entry for this user, or no home field all give nullopt.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> application_data_folder(const UserFolderEnvironment& env) {
    return folder(env.xdg_data_home, env.home, ".local/share");
}

std::optional<std::filesystem::path> key_protection_folder(const UserFolderEnvironment& env) {
    return folder(env.xdg_config_home, env.home, ".config");
}

UserFolderEnvironment current_user_folder_environment() {
    UserFolderEnvironment env;
    env.home = variable("HOME");
    // A HOME that is set but empty is kept, not replaced; usable rejects it later, so neither
    // folder is found.
    if (!env.home) env.home = password_database_home();
    env.xdg_data_home = variable("XDG_DATA_HOME");
    env.xdg_config_home = variable("XDG_CONFIG_HOME");
    return env;
}

}  // namespace ombrevale
