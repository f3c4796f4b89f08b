/*
 * Reads the three path variables from the process, resolves the per-user data and cache folders
 * from them under the XDG rules, and builds the one Shared block that every copy of an AppHandle
 * points to.
 */
#include "webview/app_handle.h"

#include <cstdlib>

namespace ombrevale::webview {

namespace {

// An unset variable becomes nullopt and one set to empty becomes an empty string; usable treats
// both alike.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The XDG rules ignore an empty or relative value.
bool usable(const std::optional<std::string>& value) {
    return value && !value->empty() && std::filesystem::path(*value).is_absolute();
}

}  // namespace

PathEnvironment PathEnvironment::from_process() {
    return {env_value("HOME"), env_value("XDG_DATA_HOME"), env_value("XDG_CACHE_HOME")};
}

namespace {

// The XDG folder named by variable, else fallback under $HOME.
Expected<std::filesystem::path, std::string> xdg_folder(const PathEnvironment& env,
                                                        const std::optional<std::string>& variable,
                                                        const char* name, const char* fallback) {
    // Example: XDG_DATA_HOME "relative/dir" with HOME "/home/u" gives "/home/u/.local/share"; HOME
    // must be absolute as well.
    if (usable(variable)) return std::filesystem::path(*variable);
    if (usable(env.home)) return std::filesystem::path(*env.home) / fallback;
    return unexpected(std::string("unknown path: neither ") + name + " nor HOME is set");
}

}  // namespace

Expected<std::filesystem::path, std::string> PathResolver::data_home() const {
    return xdg_folder(env_, env_.xdg_data_home, "XDG_DATA_HOME", ".local/share");
}

Expected<std::filesystem::path, std::string> PathResolver::cache_home() const {
    return xdg_folder(env_, env_.xdg_cache_home, "XDG_CACHE_HOME", ".cache");
}

Expected<std::filesystem::path, std::string> PathResolver::app_data_dir() const {
    auto home = data_home();
    if (!home) return home;
    return *home / identifier_;
}

AppHandle::AppHandle(AppConfig config, PathEnvironment env, std::shared_ptr<Runtime> runtime) {
    // The identifier is copied first because config is moved in the same call, and the order in
    // which arguments are evaluated is unspecified.
    std::string identifier = config.identifier;
    shared_ = std::make_shared<Shared>(
        std::move(config), PathResolver(std::move(env), std::move(identifier)), std::move(runtime));
}

}  // namespace ombrevale::webview
