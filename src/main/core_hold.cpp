#include "main/core_hold.h"

#include <exception>
#include <utility>

namespace ombrevale::shell {

namespace {

// Whether the core is still in the session of wallet `id`; allocates
// nothing, so a hold can ask it while it lets go.
bool still_open(const SecurityCore& core, const std::string& id) {
    return core.activity.state == LockState::Unlocked && core.unlocked_wallet.has_value() &&
           core.active_wallet_id == id;
}

// Whether the core is in a session other than `before`'s; allocates
// nothing either.
bool other_open(const SecurityCore& core, const std::optional<std::string>& before) {
    if (!core.active_wallet_id || !still_open(core, *core.active_wallet_id)) return false;
    return !before || *core.active_wallet_id != *before;
}

}  // namespace

std::optional<std::string> wallet_session(const SecurityCore& core) {
    if (!core.active_wallet_id || !still_open(core, *core.active_wallet_id)) return std::nullopt;
    return core.active_wallet_id;
}

CoreHold::CoreHold(SharedCore::Lock lock, const webview::AppHandle& app)
    : lock_(std::move(lock)),
      app_(app),
      session_(wallet_session(**lock_)),
      exceptions_at_entry_(std::uncaught_exceptions()) {}

CoreHold::CoreHold(CoreHold&& other) noexcept
    : lock_(std::exchange(other.lock_, std::nullopt)),
      app_(other.app_),
      session_(std::move(other.session_)),
      exceptions_at_entry_(other.exceptions_at_entry_) {}

CoreHold::~CoreHold() {
    if (!lock_) return;
    // A hold left by an exception poisons the lock, and no wallet can be
    // reached again: that ends the session too.
    const bool thrown = std::uncaught_exceptions() > exceptions_at_entry_;
    const bool ended = session_.has_value() && (thrown || !still_open(**lock_, *session_));
    const bool opened = !thrown && other_open(**lock_, session_);
    // Under the lock, so that it comes before every later hold: the check
    // before a copy cannot find the session open without it.
    if (opened) {
        try {
            app_.runtime().forget_user_input();
        } catch (...) {
            // Only the queueing of an owed forgetting can fail; the copies
            // it is owed to are refused all the same.
        }
    }
    lock_.reset();
    if (ended) {
        try {
            app_.runtime().clear_copied_secret();
        } catch (...) {
            // Queueing the clearing failed; the secret still goes at its limit.
        }
    }
}

std::optional<CoreHold> hold_core(SharedCore& shared, const webview::AppHandle& app) {
    auto lock = shared.lock();
    if (!lock) return std::nullopt;
    return CoreHold(std::move(*lock), app);
}

}  // namespace ombrevale::shell
