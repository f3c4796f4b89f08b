// The window's answer to the page's copies: the user's input spent, then
// the application's word, and the forgetting of the input put ahead of
// every copy that follows it: at once on the main thread, owed from
// another one until the main thread catches up, and owed from another
// thread while the application's check runs (a session opened there while
// the copy waited for it).
#include "webview/secret_copy_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ombrevale::webview {
namespace {

const std::string kNeedsInput(kCopyNeedsUserInput);
const std::string kAllowed = "allowed";
const std::string kRefusedByApplication = "copy refused: no wallet is unlocked";

// One step: the user clicks (the window's press and release, and the
// bridge's page click); the input is forgotten on the main thread or on
// another one; the main thread catches up; the page copies, with the
// application allowing or refusing it, or with another thread forgetting
// while the application's check runs. A copy must be answered `outcome`
// and must or must not have asked the application.
struct Step {
    enum Action { Click, ForgetHere, ForgetElsewhere, CatchUp, Wait, Copy } action;
    bool application_allows = true;
    bool forgotten_while_checking = false;
    std::string outcome{};
    bool application_asked = true;
};

Step click() {
    return {.action = Step::Click};
}
Step forget_here() {
    return {.action = Step::ForgetHere};
}
Step forget_elsewhere() {
    return {.action = Step::ForgetElsewhere};
}
Step catch_up() {
    return {.action = Step::CatchUp};
}
// Time enough for the user's input to go stale.
Step wait() {
    return {.action = Step::Wait};
}
Step copy(std::string outcome, bool application_asked = true) {
    return {Step::Copy, true, false, std::move(outcome), application_asked};
}
Step copy_refused_by_application() {
    return {Step::Copy, false, false, kRefusedByApplication, true};
}
Step copy_forgotten_while_checking(std::string outcome) {
    return {Step::Copy, true, true, std::move(outcome), true};
}

// Whether forget() answered that it was owed, on the thread it ran on.
bool forget_on_another_thread(SecretCopyGate& gate) {
    bool owed = false;
    std::thread([&] { owed = gate.forget(); }).join();
    return owed;
}

TEST(SecretCopyGate, TheForgettingComesAheadOfEveryLaterCopy) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"a click pays for one copy", {click(), copy(kAllowed), copy(kNeedsInput, false)}},
        {"without input the application is not asked", {copy(kNeedsInput, false)}},
        {"the application's refusal is the answer, and the input is spent",
         {click(), copy_refused_by_application(), copy(kNeedsInput, false)}},
        {"forgotten on the main thread: at once; the next click counts",
         {click(), forget_here(), copy(kNeedsInput, false), click(), copy(kAllowed)}},
        {"forgotten on another thread: the copy before the main thread catches up is refused",
         {click(), forget_elsewhere(), copy(kNeedsInput), click(), copy(kAllowed)}},
        {"a click after another thread's forgetting, before the catching up, is forgotten too",
         {forget_elsewhere(), click(), copy(kNeedsInput), click(), copy(kAllowed)}},
        {"caught up: the earlier click is gone, nothing is owed afterwards",
         {click(), forget_elsewhere(), catch_up(), copy(kNeedsInput, false), click(),
          copy(kAllowed)}},
        {"the main thread's forgetting does what another thread owed",
         {forget_elsewhere(), forget_here(), click(), copy(kAllowed)}},
        {"input gone stale, with a forgetting owed: the refusal does both; the next click counts",
         {click(), forget_elsewhere(), wait(), copy(kNeedsInput, false), click(), copy(kAllowed)}},
        {"forgotten on another thread while the application's check runs",
         {click(), copy_forgotten_while_checking(kNeedsInput), click(), copy(kAllowed)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
        SecretCopyGate gate([&now] { return now; }, nullptr);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            switch (step.action) {
                case Step::Click:
                    gate.record().note_display_input(
                        {.kind = DisplayInput::Kind::PointerPress, .button = kPrimaryButton});
                    gate.record().note_display_input(
                        {.kind = DisplayInput::Kind::PointerRelease, .button = kPrimaryButton});
                    gate.record().note_page_click();
                    break;
                case Step::ForgetHere:
                    EXPECT_FALSE(gate.forget());
                    break;
                case Step::ForgetElsewhere:
                    EXPECT_TRUE(forget_on_another_thread(gate));
                    break;
                case Step::CatchUp:
                    gate.catch_up();
                    break;
                case Step::Wait:
                    now += kUserInputSpan;
                    break;
                case Step::Copy: {
                    bool asked = false;
                    const auto answer = gate.allow_copy([&]() -> Expected<void, std::string> {
                        asked = true;
                        if (step.forgotten_while_checking) {
                            EXPECT_TRUE(forget_on_another_thread(gate));
                        }
                        if (!step.application_allows) return unexpected(kRefusedByApplication);
                        return {};
                    });
                    EXPECT_EQ(answer ? kAllowed : answer.error(), step.outcome);
                    EXPECT_EQ(asked, step.application_asked);
                    break;
                }
            }
            now += std::chrono::milliseconds(10);
        }
    }
}

// Each forgetting takes the display server's stamp when it is done, on the
// main thread at once or when it catches up: a click stamped no later than
// that, which the window sees only afterwards, pays for no copy; one
// stamped after it does.
TEST(SecretCopyGate, AForgettingTakesTheDisplaysStampWhenItIsDone) {
    struct Case {
        std::string name;
        bool elsewhere;
    };
    const std::vector<Case> cases{{"on the main thread", false},
                                  {"owed by another thread, then caught up", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t display_now = 7000;
        SecretCopyGate gate([] { return std::chrono::steady_clock::now(); },
                            [&display_now] { return std::optional(display_now); });
        const auto click = [&gate](std::uint32_t pressed) {
            for (auto [kind, time] : {std::pair(DisplayInput::Kind::PointerPress, pressed),
                                      std::pair(DisplayInput::Kind::PointerRelease, pressed + 1)})
                gate.record().note_display_input(
                    {.kind = kind, .button = kPrimaryButton, .time = time});
            gate.record().note_page_click();
        };
        const auto copy = [&gate] {
            const auto answer = gate.allow_copy([]() -> Expected<void, std::string> { return {}; });
            return answer ? kAllowed : answer.error();
        };
        if (c.elsewhere) {
            EXPECT_TRUE(forget_on_another_thread(gate));
            display_now = 8000;  // the main thread catches up later
            gate.catch_up();
        } else {
            EXPECT_FALSE(gate.forget());
        }
        click(display_now - 1);
        EXPECT_EQ(copy(), kNeedsInput);
        click(display_now + 1);
        EXPECT_EQ(copy(), kAllowed);
    }
}

}  // namespace
}  // namespace ombrevale::webview
