// The shell's pieces that act on the security core without being asked by
// the page: the window-event hook that locks the wallet when the window
// closes, the page-load hook that abandons a half-finished profile-name
// exchange, and the idle-lock watcher that locks an idle wallet and tells
// the page. Each takes the core's one lock, calls one core operation and
// releases the lock; a poisoned lock makes each of them do nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "webview/app_handle.h"
#include "webview/events.h"

namespace ombrevale::shell {

// The security event the page listens to, and its payloads (JSON strings):
// the watcher's after an idle lock, lock_wallet's and switch_wallet's, and
// security_event_lock's.
inline constexpr std::string_view kSecurityEvent = "native-security-change";
inline constexpr std::string_view kIdleLockedPayload = "\"IDLE_LOCKED\"";
inline constexpr std::string_view kLockedPayload = "\"LOCKED\"";
inline constexpr std::string_view kSecurityHoldPayload = "\"SECURITY_HOLD\"";

// The watcher's sleep before every tick, so an idle lock is reported at
// most this long after the wallet's idle limit is reached.
inline constexpr std::chrono::milliseconds kIdleLockPollInterval{500};

// The window-event hook of every window. A close request or the window's
// destruction locks the wallet (so a normal close locks twice; the second
// finds nothing left to drop), and so does the end of the page's web
// process: the page that held the session is gone, and the one loaded in
// its place starts locked. Every other event is ignored. Waits for the
// core's lock; does nothing when the lock is poisoned or no core is
// registered. Never delays the close otherwise and sends no event.
void lock_on_window_close(const webview::AppHandle& app, const webview::WindowEvent& event);

// The page-load hook: every notification (a load's start and its end alike)
// cancels a pending profile-name exchange, advancing the core's generation
// by one, so an exchange a page started cannot be finished by the page that
// replaced it. The lock state is not touched: a reload keeps an unlocked
// wallet unlocked. Does nothing before the core is registered (the page
// may start loading before set-up has run) or when the lock is poisoned.
void cancel_profile_name_on_page_load(const webview::AppHandle& app, const webview::PageLoad& load);

// One watcher step without its sleep: takes the core's lock, runs the core's
// idle tick and releases the lock; when the tick locked the wallet for
// idleness, emits kSecurityEvent with kIdleLockedPayload to every page of
// the application, on the calling thread and after the lock is released (a
// page answering with a command finds the lock free). A failed emit is
// ignored: the lock has already happened. Answers whether the tick locked
// the wallet for idleness (and so tried to emit).
// Nothing happens when the lock is poisoned or no core is registered. An
// exception of the core operation poisons the lock and leaves through here.
bool idle_lock_tick(const webview::AppHandle& app);

// How the watcher waits between ticks; tests pass their own.
using WatcherSleep = std::function<void(std::chrono::milliseconds)>;

// The watcher thread's body: forever sleeps kIdleLockPollInterval, then
// idle_lock_tick. Never returns by itself; an exception that poisoned the
// core's lock, or one thrown by `sleep`, ends the loop and returns, so only
// the watcher ends and never the process; any other exception of a tick
// skips that tick. A failure to emit is ignored inside the tick.
// `sleep` defaults to std::this_thread::sleep_for.
void run_idle_lock_watcher(webview::AppHandle app, WatcherSleep sleep = {});

}  // namespace ombrevale::shell
