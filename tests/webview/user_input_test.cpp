// The record of the user's input that a copied secret spends: which of the
// window's events count (a key once for each time it goes down), the span
// and spending, and its emptying at an unlock, on a clock the test moves.
#include "webview/user_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrevale::webview {
namespace {

using std::chrono::milliseconds;
using Kind = DisplayInput::Kind;

// One step of a case: the clock moves on by `after`, then the window
// receives `input` (a new event, stamped 1 ms after the one before, or with
// the same stamp), the engine hands back the window's event `back` events
// ago (1: the latest), the bridge reports a page click, a wallet is
// unlocked (with or without the display server's stamp then), or a copy
// asks to spend (and must be answered `allowed`).
struct Step {
    // Each kind is handled by one branch of run's switch; the helpers below build a Step by
    // aggregate initialisation, so any member they leave out takes the default given here.
    enum Action { Display, HandBack, PageClick, Unlock, Copy } action;
    // Added to the test clock before the step acts, whatever its kind; for Display it also pushes
    // the display stamp on by the same number of ms plus one.
    milliseconds after{0};
    // Only Display steps use it; run copies it and sets its time, so any stamp given here is
    // overwritten.
    DisplayInput input{};
    // Read only by Copy steps and compared with what spend_input returns.
    bool allowed = false;
    // When true, run leaves the stamp where it was, so this event carries the same stamp as the
    // one before it.
    bool same_stamp = false;
    // Counted from the end of the received events: 1 resends the latest, 2 the one before. A value
    // larger than the count fails the case.
    std::size_t back = 0;
    // When set, forget gets the latest event's stamp plus this many ms. For example, with a first
    // stamp of 5000, unlock_seen_late(2) as the first step passes 5002, so a press at 5001 and a
    // release at 5002 both fall at or before the unlock.
    std::optional<std::uint32_t> unlock_stamp_ahead{};
};

Step display(DisplayInput input, milliseconds after = milliseconds(0)) {
    // Fills action, after and input in order; allowed, same_stamp, back and the unlock stamp keep
    // their defaults.
    return {Step::Display, after, input};
}
// X's auto-repeat without detectable repeats: the release and the press
// that follows it carry one stamp.
Step display_same_stamp(DisplayInput input) {
    // after stays 0, so neither the clock nor the stamp moves: the event repeats the previous
    // stamp.
    return {Step::Display, milliseconds(0), input, false, true};
}
Step hand_back(std::size_t back = 1) {
    // The resent event keeps the stamp it was first given, so the record sees an event it has
    // already noted, as the engine would hand it back.
    return {.action = Step::HandBack, .back = back};
}
Step page_click(milliseconds after = milliseconds(0)) {
    // Only the clock moves; the record is told of a click in the page with no display event of its
    // own.
    return {Step::PageClick, after};
}
Step unlock() {
    // No stamp: forget receives nullopt.
    return {Step::Unlock};
}
// The window was busy unlocking while the user went on: the display
// server's stamp once the unlock is done is `ahead` ms after the latest
// event's, and the events within those ms are seen only after the unlock.
Step unlock_seen_late(std::uint32_t ahead) {
    // Designated initialisers leave after at 0, so the unlock happens at the current clock time.
    return {.action = Step::Unlock, .unlock_stamp_ahead = ahead};
}
Step copy(bool allowed, milliseconds after = milliseconds(0)) {
    // input stays default-constructed; run ignores it for a Copy.
    return {Step::Copy, after, {}, allowed};
}

// Defaults to the primary button and to the user's own input (sent false); pass true for an event
// another client sent.
DisplayInput pointer(Kind kind, unsigned button = kPrimaryButton, bool sent = false) {
    return {.kind = kind, .button = button, .sent = sent};
}
// The hardware code of each key (X's codes for Return, space and "a").
unsigned keycode(InputKey which) {
    // The switch names every InputKey and has no default, so a new enumerator can be flagged by
    // the compiler; Other breaks out to the final return.
    switch (which) {
        case InputKey::Enter:
            return 36;
        case InputKey::Space:
            return 65;
        case InputKey::Other:
            break;
    }
    return 38;
}
// command_modifier stands for any of Ctrl, Alt, Super, Hyper or Meta held; keycode comes from
// keycode() so a press and its key_up carry the same code.
DisplayInput key(InputKey which, bool command_modifier = false, bool sent = false) {
    return {.kind = Kind::KeyPress,
            .key = which,
            .command_modifier = command_modifier,
            .keycode = keycode(which),
            .sent = sent};
}
DisplayInput key_up(InputKey which) {
    // A release never has a modifier or sent set here; the one sent release in the tests is
    // written out in full.
    return {.kind = Kind::KeyRelease, .key = which, .keycode = keycode(which)};
}
// The user's own primary-button press and release, reused by most cases.
const DisplayInput kPress = pointer(Kind::PointerPress);
const DisplayInput kRelease = pointer(Kind::PointerRelease);

struct Case {
    // Printed with the step index when an assertion or expectation fails.
    std::string name;
    std::vector<Step> steps;
};

// Each case gets its own record, clock and stamps, so no case sees another's input. The wrap
// checks pass a first stamp two below the 32-bit wrap.
void run(const std::vector<Case>& cases, std::uint32_t first_stamp = 5000) {
    for (const Case& c : cases) {
        // Every case starts at the same fixed steady_clock point; only the differences the steps
        // add matter.
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
        // The lambda captures now by reference, so each now += step.after is what the record reads
        // the next time it asks for the time.
        UserInputRecord record([&now] { return now; });
        // Holds the latest display stamp. The first event of a case with after 0 gets first_stamp
        // + 1, for example 5001.
        std::uint32_t stamp = first_stamp;
        // Every event the window received, in order and with its stamp, for hand_back to resend.
        std::vector<DisplayInput> received;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Moving the clock first means a Copy's after measures how old the recorded input is
            // when the copy asks.
            now += step.after;
            switch (step.action) {
                case Step::Display: {
                    // The display server's stamps move with the clock,
                    // and at least 1 ms from one event to the next.
                    if (!step.same_stamp)
                        stamp += static_cast<std::uint32_t>(step.after.count()) + 1;
                    // The step is const, so the stamp goes on a copy.
                    DisplayInput input = step.input;
                    input.time = stamp;
                    // Kept before the record sees it, so hand_back(1) right after resends this
                    // event.
                    received.push_back(input);
                    record.note_display_input(input);
                    break;
                }
                case Step::HandBack:
                    // ASSERT returns from run, so a bad back index also stops every later case in
                    // the list.
                    ASSERT_LE(step.back, received.size()) << c.name << ", step " << i;
                    // For example, with five events received, hand_back(3) resends received[2],
                    // the third one.
                    record.note_display_input(received[received.size() - step.back]);
                    break;
                case Step::PageClick:
                    record.note_page_click();
                    break;
                case Step::Unlock:
                    // std::optional(stamp + ahead) is computed in uint32_t, so across the wrap
                    // 0xFFFFFFFE + 2 gives 0.
                    record.forget(step.unlock_stamp_ahead
                                      ? std::optional(stamp + *step.unlock_stamp_ahead)
                                      : std::nullopt);
                    break;
                case Step::Copy:
                    // EXPECT lets the case go on after a wrong answer, so the later steps of the
                    // case are still checked.
                    EXPECT_EQ(record.spend_input(), step.allowed) << c.name << ", step " << i;
                    break;
            }
        }
    }
}

// Every case ends in a page click and a copy, so the answer depends only on which display inputs
// counted. In the sent-release case, the user's press and a sent release give no click (refused);
// the user's own release then completes it (allowed).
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

// Here a key counts on the press that takes it from up to down; repeats, hand-backs of a counted
// press and presses while it is held count nothing.
TEST(UserInputRecord, AKeyCountsOnceForEachTimeItGoesDown) {
    const InputKey space = InputKey::Space;
    // A copy is granted only after a page click as well, so each check adds one.
    const auto granted = [](bool allowed) {
        return std::vector<Step>{page_click(), copy(allowed)};
    };
    // Takes steps by value, appends more and returns the copy, so shared step lists are never
    // changed.
    const auto then = [](std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // Traced from stamp 5000: press 5001 counts; release and press at 5502 share a stamp and count
    // nothing; release and press at 5536 likewise; hand_back(3) and hand_back(4) then resend the
    // press and release stamped 5502.
    const std::vector<Step> repeats_without_detection = {
        display(key(space)),
        page_click(),
        copy(true),
        display(key_up(space), milliseconds(500)),
        display_same_stamp(key(space)),
        page_click(),
        copy(false),
        display(key_up(space), milliseconds(33)),
        display_same_stamp(key(space)),
        hand_back(3),
        hand_back(4),
        page_click(),
        copy(false),
    };
    // Each case is built with then so the order of presses, releases, hand-backs and copies reads
    // from left to right.
    run({
        {"a stroke copies once",
         then({display(key(space)), display(key_up(space))}, then(granted(true), granted(false)))},
        {"a press the page left unhandled, handed back after the copy, counts no more",
         then(then({display(key(space))}, granted(true)), then({hand_back()}, granted(false)))},
        {"handed back after its release, neither the press nor the release counts; the next "
         "stroke does",
         then(then({display(key(space)), display(key_up(space))}, granted(true)),
              then(then({hand_back(2), hand_back(1)}, granted(false)),
                   then({display(key(space))}, granted(true))))},
        {"a stroke within one millisecond, handed back: the next stroke still counts",
         then(then({display(key(space)), display_same_stamp(key_up(space))}, granted(true)),
              then(then({hand_back(2), hand_back(1)}, granted(false)),
                   then({display(key(space), milliseconds(100))}, granted(true))))},
        {"a held key's repeats (presses alone) count nothing; the next stroke does",
         then(then({display(key(space))}, granted(true)),
              then(then({display(key(space), milliseconds(500)),
                         display(key(space), milliseconds(33)), hand_back(2)},
                        granted(false)),
                   then({display(key_up(space), milliseconds(33)), display(key(space))},
                        granted(true))))},
        {"repeats as a release and a press with one stamp count nothing; the next stroke does",
         then(
             repeats_without_detection,
             then({display(key_up(space), milliseconds(33)), display(key(space))}, granted(true)))},
        {"Enter held with Ctrl, then without it, counts nothing",
         then({display(key(InputKey::Enter, true)),
               display(key(InputKey::Enter), milliseconds(500))},
              granted(false))},
        {"another key's stroke does not end a held key",
         then(then({display(key(space))}, granted(true)),
              then({display(key(InputKey::Other)), display(key_up(InputKey::Other)),
                    display(key(space), milliseconds(33))},
                   granted(false)))},
        {"Enter going down while Space is held counts",
         then(then({display(key(space))}, granted(true)),
              then({display(key(InputKey::Enter))}, granted(true)))},
        {"a held key's repeats after the focus was elsewhere (a popup they closed) count "
         "nothing; the next stroke does",
         then(then({display(key(space))}, granted(true)),
              then(then({display(key(space), milliseconds(1000)),
                         display(key(space), milliseconds(33))},
                        granted(false)),
                   then({display(key_up(space), milliseconds(33)), display(key(space))},
                        granted(true))))},
        {"a key released while the focus was elsewhere counts from its second press",
         then(then({display(key(space))}, granted(true)),
              then(then({display(key(space), milliseconds(5000))}, granted(false)),
                   then({display(key_up(space)), display(key(space))}, granted(true))))},
        {"a sent release does not end a held key",
         then(then({display(key(space))}, granted(true)),
              then({display({.kind = Kind::KeyRelease,
                             .key = space,
                             .keycode = keycode(space),
                             .sent = true}),
                    display(key(space), milliseconds(33))},
                   granted(false)))},
        {"a sent press does not put a key down: the user's press after it counts",
         then({display(key(space, false, true)), display(key(space))}, granted(true))},
    });
    // The display server's stamps wrap after 49 days.
    run({{"across the stamps' wrap: a stroke counts, its hand-back does not",
          then(then({display(key(space)), display(key_up(space)), display(key(space))},
                    granted(true)),
               then({hand_back(1)}, granted(false)))}},
        0xFFFF'FFFEu);
}

// forget takes no stamp in these cases, so only events the record had already noted before it are
// dropped.
TEST(UserInputRecord, AnUnlockForgetsTheInputMadeBeforeIt) {
    const InputKey enter = InputKey::Enter;
    run({
        {"the Enter that submits the password grants nothing after the unlock",
         {display(key(enter)), page_click(), unlock(), copy(false)}},
        {"nor a click on the lock screen",
         {display(kPress), display(kRelease), unlock(), page_click(), copy(false)}},
        {"nor a press before the unlock released after it",
         {display(kPress), unlock(), display(kRelease), page_click(), copy(false)}},
        {"nor the unlocking Enter held on, nor handed back",
         {display(key(enter)), unlock(), hand_back(), display(key(enter), milliseconds(500)),
          page_click(), copy(false)}},
        {"a click after the unlock copies",
         {display(key(enter)), display(key_up(enter)), unlock(), display(kPress), display(kRelease),
          page_click(), copy(true)}},
        {"Enter pressed again after the unlock copies",
         {display(key(enter)), display(key_up(enter)), unlock(), display(key(enter)), page_click(),
          copy(true)}},
    });
}

// Each case starts with the unlock, which passes a stamp ahead of the events that follow it.
TEST(UserInputRecord, InputMadeBeforeAnUnlockButSeenAfterItGrantsNothing) {
    const InputKey enter = InputKey::Enter;
    // Kept in a vector so the wrap run below can reuse the first and last cases.
    const std::vector<Case> cases{
        {"a click made while the window was unlocking",
         {unlock_seen_late(2), display(kPress), display(kRelease), page_click(), copy(false)}},
        {"Enter pressed while it was unlocking",
         {unlock_seen_late(1), display(key(enter)), page_click(), copy(false)}},
        {"a press made then and released after it starts no click",
         {unlock_seen_late(1), display(kPress), display(kRelease), page_click(), copy(false)}},
        {"a key pressed then is down: its repeat after it does not count",
         {unlock_seen_late(1), display(key(enter)), display(key(enter)), page_click(),
          copy(false)}},
        {"a key pressed and released then counts when pressed again after it",
         {unlock_seen_late(2), display(key(enter)), display(key_up(enter)), display(key(enter)),
          page_click(), copy(true)}},
        {"a click made after it counts",
         {unlock_seen_late(0), display(kPress), display(kRelease), page_click(), copy(true)}},
    };
    // From stamp 5000; in the last case, unlock_seen_late(0) passes 5000 and the press at 5001
    // falls after it.
    run(cases);
    // Across the stamps' wrap.
    run({cases[0], cases.back()}, 0xFFFF'FFFEu);
}

// A page click and the user's input are both needed for a copy; either may come first.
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

// The span is the record's kUserInputSpan; just_past is one ms beyond it, the first age that is
// refused.
TEST(UserInputRecord, ACopySpendsOneRecentInputOfTheUsers) {
    const milliseconds span = kUserInputSpan;
    const milliseconds just_past = span + milliseconds(1);
    // A whole stroke of Enter: the next one goes down afresh.
    const auto input = [](milliseconds after = milliseconds(0)) {
        // after delays only the press; the release and the page click follow at the same clock
        // time.
        return std::vector<Step>{display(key(InputKey::Enter), after),
                                 display(key_up(InputKey::Enter)), page_click()};
    };
    // The same concatenation helper as in the key test.
    const auto then = [](std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // In the "latest input" case the first input is a whole span old when the second arrives, and
    // the copy comes 100 ms later: only the second, fresh input can grant it.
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
