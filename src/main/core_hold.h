// How the shell holds the security core's lock. Every hold of the shell's
// (the command bodies, the window hooks, the idle-lock watcher, the check
// before a secret is copied) goes through hold_core, so that whatever ends
// the wallet session is noticed where it happens: a lock command, a switch,
// a watch-only import, a new wallet's creation, the removal of the active
// wallet, a security hold, an idle limit found by any operation, a window's
// close or the end of its page's process. The framework is then told to
// take a secret the page copied off the clipboard: a copied recovery key
// must not stay there once the wallet it opens is locked. Whatever opens a
// session (an unlock, a new or restored wallet opened) is noticed the same
// way, and the framework is told to forget the user's input noted so far:
// the Enter that submitted the password, or a click on the lock screen,
// must not pay for a copy once the wallet is open, not even for one the
// page sent right behind the unlock. It is told before the lock is let go:
// on the main thread, where the commands that open a session run, the
// input is then forgotten within the command's own dispatch, ahead of the
// page's next message; on any other thread the forgetting is owed before
// the check before a copy, which holds the lock too, can find the session
// open (webview/secret_copy_gate.h).
#pragma once

#include <optional>
#include <string>

#include "ipc/shared_core.h"
#include "webview/app_handle.h"

namespace ombrevale::shell {

// The wallet session of the core: the active wallet's identifier while the
// core is Unlocked and holds that wallet; nullopt otherwise (Locked, on
// hold, or Locked by an idle limit with the wallet not yet dropped).
[[nodiscard]] std::optional<std::string> wallet_session(const SecurityCore& core);

// One hold of the core's lock. Releasing it calls the application's
// Runtime::forget_user_input when a session other than the one at the
// start of the hold is open, still holding the lock; then releases the
// lock; then, when the session open at the start has ended (it is closed,
// or another wallet's is open), calls Runtime::clear_copied_secret, which
// nothing need wait on the lock for. Neither notice can fail the hold. A
// hold left by an exception poisons the lock, as SharedCore::Lock does,
// and so also ends the session (and opens none).
class CoreHold {
  public:
    CoreHold(SharedCore::Lock lock, const webview::AppHandle& app);
    CoreHold(CoreHold&& other) noexcept;
    CoreHold& operator=(CoreHold&&) = delete;
    CoreHold(const CoreHold&) = delete;
    CoreHold& operator=(const CoreHold&) = delete;
    ~CoreHold();

    SecurityCore& operator*() const { return **lock_; }
    SecurityCore* operator->() const { return &**lock_; }

  private:
    std::optional<SharedCore::Lock> lock_;
    webview::AppHandle app_;
    std::optional<std::string> session_;
    int exceptions_at_entry_;
};

// Waits for the core's lock, as SharedCore::lock does; nullopt when the
// lock is poisoned.
[[nodiscard]] std::optional<CoreHold> hold_core(SharedCore& shared, const webview::AppHandle& app);

}  // namespace ombrevale::shell
