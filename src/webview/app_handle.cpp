#include "webview/app_handle.h"

#include <cstdlib>

namespace ombrevale::webview {

namespace {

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
    return {env_value("HOME"), env_value("XDG_DATA_HOME")};
}

Expected<std::filesystem::path, std::string> PathResolver::app_data_dir() const {
    if (usable(env_.xdg_data_home)) return std::filesystem::path(*env_.xdg_data_home) / identifier_;
    if (usable(env_.home))
        return std::filesystem::path(*env_.home) / ".local" / "share" / identifier_;
    return unexpected(std::string("unknown path: neither XDG_DATA_HOME nor HOME is set"));
}

AppHandle::AppHandle(AppConfig config, PathEnvironment env, std::shared_ptr<Runtime> runtime) {
    std::string identifier = config.identifier;
    shared_ = std::make_shared<Shared>(
        std::move(config), PathResolver(std::move(env), std::move(identifier)), std::move(runtime));
}

}  // namespace ombrevale::webview
