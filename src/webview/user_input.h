// Whether the page may put a secret on the clipboard now: only right after a
// real click of the user's (with the mouse, or Enter or Space on a focused
// control), and only once for each.
//
// The page's bridge script, in its own script world, reports every click
// that carries the engine's mark of a real input event; page script can
// neither forge that mark (a click() or a dispatched event of its own lacks
// it) nor reach the bridge's world to report an input it did not see. A
// copy spends the latest input, so a second copy waits for the next one,
// and an input older than kUserInputSpan is worth nothing: a page cannot
// save up the user's clicks and fill the clipboard later.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace ombrevale::webview {

// How long after the user's input a copy may follow: the span the web
// platform gives a page's own user activation.
inline constexpr std::chrono::milliseconds kUserInputSpan{5000};

// What a refused copy is answered, to the page and so to the user.
inline constexpr std::string_view kCopyNeedsUserInput =
    "copy refused: a secret is copied only right after the user's own click or key press";

class UserInputRecord {
  public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // `now` is the monotonic clock the spans are measured on.
    explicit UserInputRecord(Now now);

    // The user clicked now.
    void note_input();

    // Whether a copy may go ahead now: true when an input was noted within
    // kUserInputSpan (inclusive) and no copy has spent it; it is spent then.
    [[nodiscard]] bool spend_input();

  private:
    Now now_;
    std::optional<std::chrono::steady_clock::time_point> unspent_;
};

}  // namespace ombrevale::webview
