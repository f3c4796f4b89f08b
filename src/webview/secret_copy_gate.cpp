#include "webview/secret_copy_gate.h"

#include <utility>

namespace ombrevale::webview {

SecretCopyGate::SecretCopyGate(UserInputRecord::Now now, DisplayTime display_time)
    : record_(std::move(now)),
      display_time_(std::move(display_time)),
      main_thread_(std::this_thread::get_id()) {}

void SecretCopyGate::forget_now() {
    record_.forget(display_time_ ? display_time_() : std::nullopt);
}

bool SecretCopyGate::forget() {
    if (std::this_thread::get_id() != main_thread_) {
        owed_.store(true);
        return true;
    }
    // Whatever was owed is done with it.
    (void)owed_.exchange(false);
    forget_now();
    return false;
}

void SecretCopyGate::catch_up() {
    if (owed_.exchange(false)) forget_now();
}

Expected<void, std::string> SecretCopyGate::allow_copy(const ApplicationCheck& application) {
    if (!record_.spend_input()) {
        // Refused anyway: what another thread owed is done now, so that it
        // does not refuse the user's next, fresh input as well.
        catch_up();
        return unexpected(std::string(kCopyNeedsUserInput));
    }
    if (auto allowed = application(); !allowed) return allowed;
    // A session another thread opened before the check found it open: the
    // input just spent may be older than it.
    if (owed_.exchange(false)) {
        forget_now();
        return unexpected(std::string(kCopyNeedsUserInput));
    }
    return {};
}

}  // namespace ombrevale::webview
