// The window's answer when its page asks to copy a secret, the same in both
// backends: the user's input the window noted (user_input.h), which a copy
// spends, then the application's word. The application has that input
// forgotten whenever a wallet session opens (Runtime::forget_user_input),
// from whichever thread opened it; this is where the forgetting is put
// ahead of every copy that follows the opening.
//
// The main thread, which handles the page's messages one at a time, forgets
// at once: a session that a command opens there is forgotten within that
// command's own dispatch, so no message handled after it, not even a copy
// the page sent right behind the command that was already waiting, finds
// input made before it, while input made after it counts. Another thread
// cannot touch the record: there the forgetting is owed and queued for the
// main thread. A copy checks what is owed once the application's hook has
// answered, and is refused when something was (the owed forgetting is
// done then). So an application whose hook waits for whatever opens a
// session, and which asks for the forgetting before letting go of it (the
// shell: both hold the security core's lock), never has a copy spend input
// noted before a session the hook finds open. Input noted between another
// thread's opening and the main thread's catching up is forgotten too: the
// user's next click counts.
//
// A forgetting also asks the display server for its time stamp then, so
// that input the window sees only afterwards but that was made before (the
// main thread was busy opening the session while the user clicked) grants
// nothing either (UserInputRecord::forget).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "primitives/result.h"
#include "webview/user_input.h"

namespace ombrevale::webview {

class SecretCopyGate {
  public:
    // The application's word on a copy: allowed, or the refusal's text.
    using ApplicationCheck = std::function<Expected<void, std::string>()>;

    // Main thread: the display server's time stamp now, taken after every
    // event it sent before has reached the window's queue; nothing where
    // the display gives none.
    using DisplayTime = std::function<std::optional<std::uint32_t>()>;

    // Made on the main thread, the one that notes, spends and catches up.
    // `now` is the record's clock; `display_time`, which may be empty, is
    // asked at each forgetting, on the main thread.
    SecretCopyGate(UserInputRecord::Now now, DisplayTime display_time);
    SecretCopyGate(const SecretCopyGate&) = delete;
    SecretCopyGate& operator=(const SecretCopyGate&) = delete;

    // Main thread: the record the window notes the user's input and the
    // bridge's page clicks into.
    [[nodiscard]] UserInputRecord& record() { return record_; }

    // Any thread: forgets the user's input noted so far. On the main thread
    // it is done at once (with anything owed) and false is answered. On
    // another thread it is owed and true is answered: the caller then
    // queues catch_up() for the main thread.
    [[nodiscard]] bool forget();

    // Main thread: does an owed forgetting, if any.
    void catch_up();

    // Main thread: whether the page may copy a secret now. Spends the
    // user's input (UserInputRecord::spend_input); without it the copy is
    // refused with kCopyNeedsUserInput, `application` is not asked and an
    // owed forgetting is done. Then refused with the text `application`
    // answers; then, when a forgetting was owed once it answered, refused
    // with kCopyNeedsUserInput, the forgetting done.
    [[nodiscard]] Expected<void, std::string> allow_copy(const ApplicationCheck& application);

  private:
    // Forgets the record's input, with the display server's stamp now.
    void forget_now();

    UserInputRecord record_;
    DisplayTime display_time_;
    const std::thread::id main_thread_;
    std::atomic<bool> owed_{false};
};

}  // namespace ombrevale::webview
