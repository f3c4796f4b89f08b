#include "main/window_hooks.h"

#include <thread>

#include "ipc/core_profile.h"
#include "ipc/core_session.h"
#include "ipc/shared_core.h"
#include "main/core_hold.h"

namespace ombrevale::shell {

void lock_on_window_close(const webview::AppHandle& app, const webview::WindowEvent& event) {
    if (event.kind != webview::WindowEventKind::CloseRequested &&
        event.kind != webview::WindowEventKind::Destroyed &&
        event.kind != webview::WindowEventKind::WebProcessTerminated) {
        return;
    }
    // Set-up registers the core before the main loop delivers any event.
    const auto shared = app.state<SharedCore>();
    if (!shared) return;
    if (auto core = hold_core(*shared, app)) lock_wallet(**core);
}

void cancel_profile_name_on_page_load(const webview::AppHandle& app,
                                      const webview::PageLoad& /*load*/) {
    const auto shared = app.state<SharedCore>();
    if (!shared) return;
    if (auto core = hold_core(*shared, app)) cancel_profile_name(**core);
}

bool idle_lock_tick(const webview::AppHandle& app) {
    const auto shared = app.state<SharedCore>();
    if (!shared) return false;
    bool idle_locked = false;
    {
        auto core = hold_core(*shared, app);
        if (!core) return false;
        idle_locked = idle_tick(**core);
    }
    if (!idle_locked) return false;
    // The lock has happened in the core; a failure to tell the page changes
    // nothing and must not stop the watcher.
    try {
        (void)app.runtime().emit(kSecurityEvent, kIdleLockedPayload);
    } catch (...) {
    }
    return true;
}

void run_idle_lock_watcher(webview::AppHandle app, WatcherSleep sleep) {
    if (!sleep)
        sleep = [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); };
    try {
        for (;;) {
            sleep(kIdleLockPollInterval);
            try {
                (void)idle_lock_tick(app);
            } catch (...) {
                // A core operation that failed has poisoned the lock, so no
                // later tick could run: only this thread ends, the program
                // goes on. Any other failure skips this tick only.
                const auto shared = app.state<SharedCore>();
                if (!shared || shared->is_poisoned()) return;
            }
        }
    } catch (...) {
        // The watcher cannot wait any more; only this thread ends.
    }
}

}  // namespace ombrevale::shell
