#include "webview/user_input.h"

#include <utility>

namespace ombrevale::webview {

namespace {

// The engine hands an event back as soon as the page has had it, and the
// stamps compared are the user's own key strokes, so an event handed back
// is far less than this older than the key's latest; the window is busy
// with an unlock for far less than this too. Beyond it the stamp has
// wrapped (every 49 days) and the event is a later one.
constexpr std::int64_t kHandedBackAtMostMs = 60 * 60 * 1000;

// Whether stamp `time` is no later than `last`.
bool no_later(std::uint32_t time, std::optional<std::uint32_t> last) {
    if (!last) return false;
    const auto since = static_cast<std::int32_t>(time - *last);
    return since <= 0 && since > -kHandedBackAtMostMs;
}

}  // namespace

UserInputRecord::UserInputRecord(Now now) : now_(std::move(now)) {}

void UserInputRecord::note_display_input(const DisplayInput& input) {
    if (input.sent) return;
    // Made while the window was busy unlocking, seen only now. The server
    // sends its events in the order of their stamps, so once one is later
    // than the unlock, every other new one is too.
    const bool before_unlock = no_later(input.time, unlocked_at_);
    if (!before_unlock) unlocked_at_.reset();
    switch (input.kind) {
        case DisplayInput::Kind::PointerPress:
            if (input.button == kPrimaryButton) primary_down_ = !before_unlock;
            return;
        case DisplayInput::Kind::PointerRelease:
            if (input.button != kPrimaryButton || !std::exchange(primary_down_, false)) return;
            user_input_ = now_();
            return;
        case DisplayInput::Kind::KeyPress:
        case DisplayInput::Kind::KeyRelease:
            if (!key_goes_down(input) || before_unlock || input.key == InputKey::Other ||
                input.command_modifier)
                return;
            user_input_ = now_();
            return;
    }
}

bool UserInputRecord::key_goes_down(const DisplayInput& input) {
    KeySeen& key = keys_[input.keycode];
    if (input.kind == DisplayInput::Kind::KeyRelease) {
        if (no_later(input.time, key.released)) return false;
        key.released = input.time;
        key.down = false;
        return false;
    }
    if (no_later(input.time, key.pressed)) return false;
    const bool repeat = key.down || key.released == input.time;
    key.pressed = input.time;
    key.down = true;
    return !repeat;
}

void UserInputRecord::forget(std::optional<std::uint32_t> unlocked_at) {
    if (unlocked_at) unlocked_at_ = unlocked_at;
    primary_down_ = false;
    user_input_.reset();
    page_click_.reset();
}

void UserInputRecord::note_page_click() {
    page_click_ = now_();
}

bool UserInputRecord::spend_input() {
    const auto now = now_();
    const auto fresh = [now](Moment at) { return at.has_value() && now - *at <= kUserInputSpan; };
    const bool user_input = fresh(std::exchange(user_input_, std::nullopt));
    const bool page_click = fresh(std::exchange(page_click_, std::nullopt));
    return user_input && page_click;
}

}  // namespace ombrevale::webview
