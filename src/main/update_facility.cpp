/*
 * A plug-in that refuses an update endpoint that is not https and otherwise registers a copy of
 * its settings as managed state when the application initialises it.
 */
#include "main/update_facility.h"

#include <memory>

namespace ombrevale::shell {

namespace {

constexpr std::string_view kHttpsPrefix = "https://";

bool is_https_address(std::string_view address) {
    return address.size() > kHttpsPrefix.size() &&
           address.substr(0, kHttpsPrefix.size()) == kHttpsPrefix;
}

}  // namespace

std::string_view UpdateFacility::name() const {
    return "updater";
}

Expected<void, std::string> UpdateFacility::initialise(const webview::AppHandle& app) {
    if (!is_https_address(settings_.endpoint))
        return unexpected("update endpoint is not an https address: \"" + settings_.endpoint +
                          "\"");
    if (!app.manage(std::make_shared<UpdateFacilitySettings>(settings_)))
        return unexpected(std::string("update settings are already registered"));
    return {};
}

}  // namespace ombrevale::shell
