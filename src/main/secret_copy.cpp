/*
 * Allows the page's secret copy only when a core is registered, can be held, has a wallet session
 * and hasn't reached its idle limit.
 */
#include "main/secret_copy.h"

#include "ipc/shared_core.h"
#include "main/core_hold.h"
#include "security/activity_state.h"

namespace ombrevale::shell {

Expected<void, std::string> allow_secret_copy(const webview::AppHandle& app) {
    // Each failing check gives the same refusal text.
    const auto refused = [] { return unexpected(std::string(kCopyNeedsUnlockedWallet)); };
    const auto shared = app.state<SharedCore>();
    if (!shared) return refused();
    const auto core = hold_core(*shared, app);
    if (!core) return refused();
    if (!wallet_session(**core) || idle_limit_reached((*core)->activity, now(**core)))
        return refused();
    return {};
}

}  // namespace ombrevale::shell
