#include "webview/user_input.h"

#include <utility>

namespace ombrevale::webview {

namespace {

// The engine hands an event back as soon as the page has had it, and the
// stamps compared are the user's own key strokes, so an event handed back
// is far less than this older than the key's latest. Beyond it the stamp
// has wrapped (every 49 days) and the event is a later one.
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
    switch (input.kind) {
        case DisplayInput::Kind::PointerPress:
            if (input.button == kPrimaryButton) primary_down_ = true;
            return;
        case DisplayInput::Kind::PointerRelease:
            if (input.button != kPrimaryButton || !std::exchange(primary_down_, false)) return;
            user_input_ = now_();
            return;
        case DisplayInput::Kind::KeyPress:
        case DisplayInput::Kind::KeyRelease:
            if (!key_goes_down(input) || input.key == InputKey::Other || input.command_modifier)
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

void UserInputRecord::forget() {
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
