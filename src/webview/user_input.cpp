#include "webview/user_input.h"

#include <utility>

namespace ombrevale::webview {

UserInputRecord::UserInputRecord(Now now) : now_(std::move(now)) {}

void UserInputRecord::note_input() {
    unspent_ = now_();
}

bool UserInputRecord::spend_input() {
    const auto input = std::exchange(unspent_, std::nullopt);
    return input.has_value() && now_() - *input <= kUserInputSpan;
}

}  // namespace ombrevale::webview
