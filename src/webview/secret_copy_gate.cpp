#include "webview/secret_copy_gate.h"

#include <utility>

namespace ombrevale::webview {

SecretCopyGate::SecretCopyGate(UserInputRecord::Now now)
    : record_(std::move(now)), main_thread_(std::this_thread::get_id()) {}

bool SecretCopyGate::forget() {
    if (std::this_thread::get_id() != main_thread_) {
        owed_.store(true);
        return true;
    }
    // Whatever was owed is done with it.
    (void)owed_.exchange(false);
    record_.forget();
    return false;
}

void SecretCopyGate::catch_up() {
    if (owed_.exchange(false)) record_.forget();
}

Expected<void, std::string> SecretCopyGate::allow_copy(const ApplicationCheck& application) {
    if (!record_.spend_input()) return unexpected(std::string(kCopyNeedsUserInput));
    if (auto allowed = application(); !allowed) return allowed;
    // A session another thread opened before the check found it open: the
    // input just spent may be older than it.
    if (owed_.exchange(false)) {
        record_.forget();
        return unexpected(std::string(kCopyNeedsUserInput));
    }
    return {};
}

}  // namespace ombrevale::webview
