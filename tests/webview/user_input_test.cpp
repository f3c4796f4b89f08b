// The record of the user's clicks and key presses that a copied secret
// spends, on a clock the test moves.
#include "webview/user_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ombrevale::webview {
namespace {

using std::chrono::milliseconds;

// One step of a case: the clock moves on by `after`, then the user's input
// is noted or a copy asks to spend one (and must be answered `allowed`).
struct Step {
    enum Kind { Input, Copy } kind;
    milliseconds after{0};
    bool allowed = false;
};

Step input(milliseconds after = milliseconds(0)) {
    return {Step::Input, after};
}
Step copy(bool allowed, milliseconds after = milliseconds(0)) {
    return {Step::Copy, after, allowed};
}

TEST(UserInputRecord, ACopySpendsOneRecentInputOfTheUsers) {
    const milliseconds span = kUserInputSpan;
    const milliseconds just_past = span + milliseconds(1);
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"no input: refused, however often asked", {copy(false), copy(false, span)}},
        {"one input, one copy: the second waits for the next input",
         {input(), copy(true), copy(false), input(), copy(true, milliseconds(10))}},
        {"a copy at the end of the span still counts", {input(), copy(true, span)}},
        {"an input older than the span is worth nothing, and is gone",
         {input(), copy(false, just_past), copy(false)}},
        {"an input saved up is worth nothing later",
         {input(), copy(false, milliseconds(60'000)), input(), copy(true)}},
        {"inputs do not add up: two presses, one copy",
         {input(), input(milliseconds(100)), copy(true), copy(false)}},
        {"the latest input counts: an old one is replaced by a fresh one",
         {input(), input(span), copy(true, milliseconds(100))}},
    };
    for (const Case& c : cases) {
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
        UserInputRecord record([&now] { return now; });
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            now += step.after;
            if (step.kind == Step::Input) {
                record.note_input();
            } else {
                EXPECT_EQ(record.spend_input(), step.allowed) << c.name << ", step " << i;
            }
        }
    }
}

}  // namespace
}  // namespace ombrevale::webview
