// The record of the user's input that a copied secret spends: which of the
// window's events count, and the span and spending, on a clock the test
// moves.
#include "webview/user_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ombrevale::webview {
namespace {

using std::chrono::milliseconds;
using Kind = DisplayInput::Kind;

// One step of a case: the clock moves on by `after`, then the window
// receives `input`, the bridge reports a page click, or a copy asks to spend
// (and must be answered `allowed`).
struct Step {
    enum Action { Display, PageClick, Copy } action;
    milliseconds after{0};
    DisplayInput input{};
    bool allowed = false;
};

Step display(DisplayInput input, milliseconds after = milliseconds(0)) {
    return {Step::Display, after, input};
}
Step page_click(milliseconds after = milliseconds(0)) {
    return {Step::PageClick, after};
}
Step copy(bool allowed, milliseconds after = milliseconds(0)) {
    return {Step::Copy, after, {}, allowed};
}

DisplayInput pointer(Kind kind, unsigned button = kPrimaryButton, bool sent = false) {
    return {.kind = kind, .button = button, .sent = sent};
}
DisplayInput key(InputKey which, bool command_modifier = false, bool sent = false) {
    return {
        .kind = Kind::KeyPress, .key = which, .command_modifier = command_modifier, .sent = sent};
}
const DisplayInput kPress = pointer(Kind::PointerPress);
const DisplayInput kRelease = pointer(Kind::PointerRelease);

struct Case {
    std::string name;
    std::vector<Step> steps;
};

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
        UserInputRecord record([&now] { return now; });
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            now += step.after;
            switch (step.action) {
                case Step::Display:
                    record.note_display_input(step.input);
                    break;
                case Step::PageClick:
                    record.note_page_click();
                    break;
                case Step::Copy:
                    EXPECT_EQ(record.spend_input(), step.allowed) << c.name << ", step " << i;
                    break;
            }
        }
    }
}

TEST(UserInputRecord, OnlyTheUsersClickOrEnterOrSpaceInTheWindowCounts) {
    run({
        {"a primary click: press and release",
         {display(kPress), display(kRelease), page_click(), copy(true)}},
        {"Enter", {display(key(InputKey::Enter)), page_click(), copy(true)}},
        {"Space", {display(key(InputKey::Space)), page_click(), copy(true)}},
        {"the press alone is no click", {display(kPress), page_click(), copy(false)}},
        {"a release without a press is no click", {display(kRelease), page_click(), copy(false)}},
        {"one press, one click: a second release adds nothing",
         {display(kPress), display(kRelease), page_click(), copy(true), display(kRelease),
          page_click(), copy(false)}},
        {"the middle and right buttons do not count",
         {display(pointer(Kind::PointerPress, 2)), display(pointer(Kind::PointerRelease, 2)),
          display(pointer(Kind::PointerPress, 3)), display(pointer(Kind::PointerRelease, 3)),
          page_click(), copy(false)}},
        {"another button released does not end the primary's press",
         {display(kPress), display(pointer(Kind::PointerRelease, 3)), display(kRelease),
          page_click(), copy(true)}},
        {"letters, Tab, arrows: other keys do not count",
         {display(key(InputKey::Other)), page_click(), copy(false)}},
        {"Enter or Space with Ctrl, Alt, Super, Hyper or Meta does not count",
         {display(key(InputKey::Enter, true)), display(key(InputKey::Space, true)), page_click(),
          copy(false)}},
        {"a key press another client sent does not count",
         {display(key(InputKey::Enter, false, true)), page_click(), copy(false)}},
        {"a click another client sent does not count",
         {display(pointer(Kind::PointerPress, kPrimaryButton, true)),
          display(pointer(Kind::PointerRelease, kPrimaryButton, true)), page_click(), copy(false)}},
        {"a sent release does not finish the user's press, nor end it",
         {display(kPress), display(pointer(Kind::PointerRelease, kPrimaryButton, true)),
          page_click(), copy(false), display(kRelease), page_click(), copy(true)}},
    });
}

TEST(UserInputRecord, APageClickIsAFurtherConditionNeverEnoughAlone) {
    run({
        {"no input at all: refused, however often asked", {copy(false), copy(false)}},
        {"the page's click alone (the engine's activation click) is refused",
         {page_click(), copy(false), page_click(), page_click(), copy(false)}},
        {"the user's input alone, with no click in the page, is refused",
         {display(key(InputKey::Space)), copy(false)}},
        {"the page's click may come before the user's input",
         {page_click(), display(key(InputKey::Enter), milliseconds(100)), copy(true)}},
    });
}

TEST(UserInputRecord, ACopySpendsOneRecentInputOfTheUsers) {
    const milliseconds span = kUserInputSpan;
    const milliseconds just_past = span + milliseconds(1);
    const auto input = [](milliseconds after = milliseconds(0)) {
        return std::vector<Step>{display(key(InputKey::Enter), after), page_click()};
    };
    const auto then = [](std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    run({
        {"one input, one copy: the second waits for the next input",
         then(then(input(), {copy(true), copy(false)}),
              then(input(), {copy(true, milliseconds(10))}))},
        {"a copy at the end of the span still counts", then(input(), {copy(true, span)})},
        {"an input older than the span is worth nothing, and is gone",
         then(input(), {copy(false, just_past), copy(false)})},
        {"an input saved up is worth nothing later, even beside a fresh page click",
         then(input(), {page_click(milliseconds(60'000)), copy(false)})},
        {"inputs do not add up: two presses, one copy",
         then(then(input(), input(milliseconds(100))), {copy(true), copy(false)})},
        {"the latest input counts: an old one is replaced by a fresh one",
         then(then(input(), input(span)), {copy(true, milliseconds(100))})},
        {"a refused copy spends the input too",
         {display(key(InputKey::Enter)), copy(false), page_click(), copy(false)}},
    });
}

}  // namespace
}  // namespace ombrevale::webview
