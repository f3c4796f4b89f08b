// Whether the page may put a secret on the clipboard now: only right after
// the user's own click, or Enter or Space, in the window, and only once for
// each.
//
// The window notes the user's input from its own events on the web view, as
// the display server delivered them. No page script can cause one: the
// page's click(), its dispatched events and the activation clicks the
// engine marks as real on their account (a label's click on its checkbox,
// a form's implicit submission on Enter, Enter or Space on a button the page
// focused) never leave the web process. What counts: the primary pointer
// button pressed and released on the view, and a press of Enter or Space
// without Ctrl, Alt, Super, Hyper or Meta held (Shift and the lock keys do
// not matter). Letters, Tab, arrows and every other key never count, nor
// does an event another client sent to the window (X11's XSendEvent marks
// it): only the display server's own events do.
//
// The bridge script's report of a click with the engine's mark of a real
// one (isTrusted) is a further condition, never enough alone: a click, or
// Enter or Space on the focused copy button, brings both. A copy spends the
// latest of each, so a second copy waits for the next input, and an input
// older than kUserInputSpan is worth nothing: a page cannot save up the
// user's clicks and fill the clipboard later. A key counts once for each
// time it goes down: its auto-repeat while held, and the engine handing a
// key event the page left unhandled back to the window (which then sees it
// a second time), never count again. When a wallet is unlocked the record
// is emptied, ahead of every copy that follows the unlock
// (secret_copy_gate.h), so what the user did at the lock screen (the Enter
// that unlocks, a click there) grants nothing afterwards; nor does input the
// window sees only after the unlock but the display server stamped before
// it (the window is busy while it unlocks, and the user may click again on
// the lock screen meanwhile). What remains: a hostile page can spend one
// real click, or Enter or Space, of the user's within that span.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace ombrevale::webview {

// How long after the user's input a copy may follow: the span the web
// platform gives a page's own user activation.
inline constexpr std::chrono::milliseconds kUserInputSpan{5000};

// What a refused copy is answered, to the page and so to the user.
inline constexpr std::string_view kCopyNeedsUserInput =
    "copy refused: a secret is copied only right after the user's own click, or Enter or Space, in "
    "the window";

// A key, as far as the user's input goes.
enum class InputKey { Enter, Space, Other };

// One event the window's web view received, in the terms the record reads.
struct DisplayInput {
    enum class Kind { PointerPress, PointerRelease, KeyPress, KeyRelease };
    Kind kind = Kind::KeyPress;
    // PointerPress, PointerRelease: the button; 1 is the primary one.
    unsigned button = 0;
    // KeyPress: the key, and whether Ctrl, Alt, Super, Hyper or Meta is held.
    InputKey key = InputKey::Other;
    bool command_modifier = false;
    // KeyPress, KeyRelease: the key's hardware code.
    unsigned keycode = 0;
    // The display server's time stamp of the event (milliseconds; it wraps
    // after 49 days). An event handed back to the window keeps it.
    std::uint32_t time = 0;
    // Another client sent the event; the display server did not make it.
    bool sent = false;
};

inline constexpr unsigned kPrimaryButton = 1;

class UserInputRecord {
  public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // `now` is the monotonic clock the spans are measured on.
    explicit UserInputRecord(Now now);

    // Main thread: the web view received `input`, before the engine did.
    // A primary button's release after its press, or Enter or Space going
    // down, is the user's input now; a sent event changes nothing. A key
    // goes down with a press that follows its release seen here (or is the
    // first seen of it); a press of a key already down, a press stamped with
    // the time of the key's release just before (X's auto-repeat without
    // detectable repeats), and an event stamped no later than the key's last
    // of its kind (the engine handing it back) are repeats and do not count.
    // A key stays down until the view sees it released, even while the
    // focus is elsewhere: the page can move the focus to a popup of its own
    // (a select's list) that the held key's repeats close, and they come
    // back here. A key released while the focus was elsewhere therefore
    // counts from its second press on.
    void note_display_input(const DisplayInput& input);

    // Main thread: a wallet was unlocked. Forgets the user's input and the
    // page's click noted so far, and a primary button still down, so only
    // input made from now on grants a copy. Keys held down stay held, so
    // their repeats still do not count. `unlocked_at`, when the display
    // server gives one, is its time stamp taken once the unlock is done:
    // an event seen afterwards but stamped no later than it (or than the
    // stamp of an earlier unlock, until an event stamped later is seen)
    // grants nothing, a press so stamped starts no click, and a key event
    // so stamped still moves its key up or down.
    void forget(std::optional<std::uint32_t> unlocked_at);

    // The bridge script reported a click with the engine's mark of a real one.
    void note_page_click();

    // Whether a copy may go ahead now: true when both an input of the
    // user's and a page click were noted within kUserInputSpan (inclusive)
    // and no copy has spent them; both are spent then, allowed or not.
    [[nodiscard]] bool spend_input();

  private:
    using Moment = std::optional<std::chrono::steady_clock::time_point>;

    // The last press and release seen of one key, by their stamps.
    struct KeySeen {
        std::optional<std::uint32_t> pressed;
        std::optional<std::uint32_t> released;
        bool down = false;
    };

    // Whether key event `input` puts its key down afresh; updates the key's
    // record unless the event is one handed back.
    [[nodiscard]] bool key_goes_down(const DisplayInput& input);

    Now now_;
    // The stamp of the latest unlock, until an event stamped after it.
    std::optional<std::uint32_t> unlocked_at_;
    bool primary_down_ = false;
    // By hardware keycode; at most one entry for each key of the keyboard.
    std::map<unsigned, KeySeen> keys_;
    Moment user_input_;
    Moment page_click_;
};

}  // namespace ombrevale::webview
