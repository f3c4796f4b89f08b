#include "webview/user_input.h"

#include <utility>

namespace ombrevale::webview {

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
            if (input.key == InputKey::Other || input.command_modifier) return;
            user_input_ = now_();
            return;
    }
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
