/*
 * Only when all three ways to a bus are missing is the failing address returned.
 */
#include "webview/session_bus.h"

namespace ombrevale::webview {

std::optional<std::string_view> session_bus_override(const SessionBusFacts& facts) {
    if (facts.address_set || facts.user_bus_present || facts.launcher_found) return std::nullopt;
    return kUnreachableSessionBus;
}

}  // namespace ombrevale::webview
