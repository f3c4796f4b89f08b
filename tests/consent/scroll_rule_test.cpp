/*
 * Tests the rule that enables ACCEPT. View messages are classified into zoom, disarm, scroll and
 * downward flags. ScrollRule arms when a downward message leaves the position no higher, and a
 * recheck carrying the current generation then enables ACCEPT only if the end of the text is
 * visible. Disarming messages, language loads and failures turn older rechecks stale or false. The
 * file also tests the search for the last character that is not a line break and the box
 * containment test.
 */
#include "consent/scroll_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrevale::consent {
namespace {

// The delta's low 16 bits go into bits 16 to 31, as in a wheel message's parameter, with modifier
// flags below them; -120 becomes 0xFF88.
std::uint64_t wheel(int delta, std::uint64_t flags = 0) {
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16) | flags;
}

TEST(ConsentViewMessages, Classification) {
    struct Case {
        const char* name;
        ViewMessage message;
        MessageKind expected;  // zoom, disarms, scroll, downward
    };
    // A control-modified wheel is zoom and disarms, and is not downward although it scrolls;
    // control with End stays a downward scroll, while control with plus, minus or zero is zoom
    // only; size, font and character-format changes disarm without zooming.
    const Case cases[] = {
        {"wheel down", {msg::kMouseWheel, wheel(-120)}, {false, false, true, true}},
        {"wheel up", {msg::kMouseWheel, wheel(120)}, {false, false, true, false}},
        {"ctrl wheel down is zoom",
         {msg::kMouseWheel, wheel(-120, kMouseControlFlag)},
         {true, true, true, false}},
        {"line down", {msg::kVScroll, scroll::kLineDown}, {false, false, true, true}},
        {"page down", {msg::kVScroll, scroll::kPageDown}, {false, false, true, true}},
        {"thumb track",
         {msg::kVScroll, scroll::kThumbTrack | (40u << 16)},
         {false, false, true, true}},
        {"thumb position", {msg::kVScroll, scroll::kThumbPosition}, {false, false, true, true}},
        {"bottom", {msg::kVScroll, scroll::kBottom}, {false, false, true, true}},
        {"line up", {msg::kVScroll, 0}, {false, false, true, false}},
        {"top", {msg::kVScroll, 6}, {false, false, true, false}},
        {"end scroll", {msg::kVScroll, 8}, {false, false, true, false}},
        {"key down", {msg::kKeyDown, key::kDown}, {false, false, true, true}},
        {"key next", {msg::kKeyDown, key::kNext}, {false, false, true, true}},
        {"key end", {msg::kKeyDown, key::kEnd}, {false, false, true, true}},
        {"ctrl end", {msg::kKeyDown, key::kEnd, true}, {false, false, true, true}},
        {"key up", {msg::kKeyDown, key::kUp}, {false, false, true, false}},
        {"key home", {msg::kKeyDown, key::kHome}, {false, false, true, false}},
        {"key prior", {msg::kKeyDown, key::kPrior}, {false, false, true, false}},
        {"letter", {msg::kKeyDown, 'A'}, {false, false, false, false}},
        {"zero without ctrl", {msg::kKeyDown, key::kZero}, {false, false, false, false}},
        {"ctrl zero", {msg::kKeyDown, key::kZero, true}, {true, true, false, false}},
        {"ctrl add", {msg::kKeyDown, key::kAdd, true}, {true, true, false, false}},
        {"ctrl subtract", {msg::kKeyDown, key::kSubtract, true}, {true, true, false, false}},
        {"ctrl oem plus", {msg::kKeyDown, key::kOemPlus, true}, {true, true, false, false}},
        {"ctrl oem minus", {msg::kKeyDown, key::kOemMinus, true}, {true, true, false, false}},
        {"set zoom", {msg::kSetZoom, 0}, {true, true, false, false}},
        {"size", {msg::kSize, 0}, {false, true, false, false}},
        {"set font", {msg::kSetFont, 0}, {false, true, false, false}},
        {"char format", {msg::kSetCharFormat, 0}, {false, true, false, false}},
        {"paint", {0x000F, 0}, {false, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_view_message(c.message), c.expected) << c.name;
}

// A rule with a language loaded and the window idle, as after start-up.
class ConsentScrollRule : public ::testing::Test {
  protected:
    ConsentScrollRule() {
        // After a load has begun and finished, the rule is loaded and idle, the state every test
        // starts from.
        rule.begin_load();
        rule.finish_load();
    }
    // Feeds one view message as the view procedure does, the position moving
    // from old_y to new_y; returns the generation of the posted recheck.
    std::optional<std::uint64_t> feed(ViewMessage m, long old_y = 0, long new_y = 0) {
        const MessageKind kind = classify_view_message(m);
        // before_view_message must see the kind first; after_view_message then compares the
        // positions and returns a generation only for messages it tracks.
        rule.before_view_message(kind);
        return rule.after_view_message(kind, old_y, new_y);
    }
    ScrollRule rule;
};

TEST_F(ConsentScrollRule, NeedsDownwardScrollEvenWhenEndVisible) {
    // Before any scroll, a recheck at the current generation is false even with the end visible.
    EXPECT_EQ(rule.recheck(rule.generation(), true), false);
    const auto up = feed({msg::kKeyDown, key::kUp});
    ASSERT_TRUE(up);
    EXPECT_EQ(rule.recheck(*up, true), false);
    // A downward scroll that cannot move (short text, at the top) counts.
    const auto down = feed({msg::kKeyDown, key::kDown}, 0, 0);
    ASSERT_TRUE(down);
    // Equal old and new positions still arm, because only upward movement is refused.
    EXPECT_EQ(rule.recheck(*down, true), true);
    EXPECT_TRUE(rule.accept_enabled());
}

TEST_F(ConsentScrollRule, EndMustBeVisibleAtRecheck) {
    const auto down = feed({msg::kMouseWheel, wheel(-120)}, 0, 300);
    // The end not being visible at recheck time keeps ACCEPT off even after a downward move.
    EXPECT_EQ(rule.recheck(*down, false), false);
    // Scrolling up keeps reachedEnd; visibility decides again.
    const auto up = feed({msg::kMouseWheel, wheel(120)}, 300, 200);
    EXPECT_TRUE(rule.reached_end());
    // Each recheck judges visibility afresh: with the end visible the answer is true, and with it
    // hidden the same generation gives false.
    EXPECT_EQ(rule.recheck(*up, true), true);
    EXPECT_EQ(rule.recheck(*up, false), false);
}

TEST_F(ConsentScrollRule, DownwardMessageThatMovedUpDoesNotArm) {
    const auto g = feed({msg::kVScroll, scroll::kThumbPosition}, 300, 100);
    ASSERT_TRUE(g);
    // ThumbPosition counts as downward by kind, but a move from 300 to 100 is upward, so
    // reached_end stays false.
    EXPECT_FALSE(rule.reached_end());
    EXPECT_EQ(rule.recheck(*g, true), false);
}

TEST_F(ConsentScrollRule, BusyMessagesAreNotTrackedAndDoNotDisarm) {
    const auto armed = feed({msg::kKeyDown, key::kEnd}, 0, 500);
    rule.set_busy(true);
    const std::uint64_t before = rule.generation();
    EXPECT_FALSE(feed({msg::kSize, 0}));
    EXPECT_FALSE(feed({msg::kKeyDown, key::kDown}, 500, 500));
    // While busy, feed returns no generation and the counter does not move, so the recheck posted
    // before busy stays current.
    EXPECT_EQ(rule.generation(), before);
    // A recheck while busy never enables.
    EXPECT_EQ(rule.recheck(*armed, true), false);
    rule.set_busy(false);
    // Once busy clears, the generation armed before it enables ACCEPT.
    EXPECT_EQ(rule.recheck(*armed, true), true);
}

TEST_F(ConsentScrollRule, DisarmingEventsMakeEarlierRechecksStale) {
    const ViewMessage disarming[] = {
        {msg::kMouseWheel, wheel(-120, kMouseControlFlag)},
        {msg::kKeyDown, key::kAdd, true},
        {msg::kSetZoom, 0},
        {msg::kSize, 0},
        {msg::kSetFont, 0},
        {msg::kSetCharFormat, 0},
    };
    for (const ViewMessage& m : disarming) {
        const auto g = feed({msg::kKeyDown, key::kEnd}, 0, 500);
        ASSERT_TRUE(g);
        EXPECT_FALSE(feed(m)) << m.message;  // zooms and the rest are not tracked
        EXPECT_FALSE(rule.reached_end());
        // A disarming message posts no recheck and clears reached_end; the earlier recheck then
        // returns nullopt rather than false, which marks it as stale.
        EXPECT_EQ(rule.recheck(*g, true), std::nullopt) << m.message;
        EXPECT_FALSE(rule.accept_enabled());
        // One more downward scroll arms it again.
        const auto again = feed({msg::kKeyDown, key::kDown}, 500, 500);
        EXPECT_EQ(rule.recheck(*again, true), true);
        // disarm resets the rule for the next message in the list.
        rule.disarm();
    }
}

TEST_F(ConsentScrollRule, LanguageLoadAndFailureKeepAcceptOff) {
    const auto g = feed({msg::kKeyDown, key::kEnd}, 0, 500);
    EXPECT_EQ(rule.recheck(*g, true), true);
    // begin_load clears accept and text_loaded, sets busy, and makes the earlier generation stale.
    rule.begin_load();
    EXPECT_FALSE(rule.accept_enabled());
    EXPECT_FALSE(rule.text_loaded());
    EXPECT_TRUE(rule.busy());
    EXPECT_EQ(rule.recheck(*g, true), std::nullopt);
    // A failed load leaves busy set: nothing is tracked until a load succeeds.
    rule.fail();
    EXPECT_FALSE(feed({msg::kKeyDown, key::kEnd}, 0, 500));
    rule.begin_load();
    rule.finish_load();
    const auto g2 = feed({msg::kKeyDown, key::kEnd}, 0, 500);
    EXPECT_EQ(rule.recheck(*g2, true), true);
    // A failure after loading (say, the record could not be saved).
    rule.fail();
    EXPECT_FALSE(rule.accept_enabled());
    const auto g3 = feed({msg::kKeyDown, key::kEnd}, 500, 500);
    // After a failure that follows a finished load, messages are still tracked, yet the recheck
    // reports false, so ACCEPT stays off.
    EXPECT_EQ(rule.recheck(*g3, true), false);
}

TEST(ConsentLastCharacter, WalksBackOverLineBreaks) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<long> expected;
    };
    // The result is the index of the last character that is neither CR nor LF; "ab\nc\n\r\n" gives
    // 3, the c; an empty text or one made only of line breaks gives nothing.
    const Case cases[] = {
        {"plain", u"abc", 2},
        {"trailing CRLF", u"abc\r\n\r\n", 2},
        {"trailing LF and CR", u"ab\nc\n\r\n", 3},
        {"only breaks", u"\r\n\n", std::nullopt},
        {"empty", u"", std::nullopt},
        {"one character", u"x", 0},
    };
    for (const Case& c : cases) {
        const CharAt read = [&](long p) -> std::optional<char16_t> {
            // at() throws on an index out of range, so any read outside the text fails the test.
            return c.text.at(static_cast<std::size_t>(p));
        };
        EXPECT_EQ(last_visible_character(static_cast<long>(c.text.size()), read), c.expected)
            << c.name;
    }
}

TEST(ConsentLastCharacter, FailedReadGivesNothing) {
    const std::u16string text = u"abc\n\n";
    const CharAt failing_at_3 = [&](long p) -> std::optional<char16_t> {
        if (p == 3) return std::nullopt;
        return text.at(static_cast<std::size_t>(p));
    };
    // Walking back from index 4, the failed read at 3 ends the search with nothing instead of
    // skipping past it; a negative length also gives nothing.
    EXPECT_EQ(last_visible_character(5, failing_at_3), std::nullopt);
    EXPECT_EQ(last_visible_character(-1, failing_at_3), std::nullopt);
}

TEST(ConsentLastCharacter, WhollyInside) {
    // Boxes are given as left, top, right, bottom.
    const Box view{5, 5, 400, 300};
    struct Case {
        Box inner, outer;
        bool expected;
    };
    // Edges may touch, so a box equal to the view counts as inside; one pixel past any side does
    // not, nor does a box of zero width, whether inner or outer.
    const Case cases[] = {
        {{10, 10, 20, 30}, view, true},
        {{5, 5, 400, 300}, view, true},             // touching every edge
        {{10, 290, 20, 301}, view, false},          // bottom one pixel below
        {{4, 10, 20, 30}, view, false},             // left outside
        {{390, 10, 401, 30}, view, false},          // right outside
        {{10, 10, 10, 30}, view, false},            // empty character
        {{10, 10, 20, 30}, {5, 5, 5, 300}, false},  // empty view
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholly_inside(c.inner, c.outer), c.expected)
            << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom;
    }
}

}  // namespace
}  // namespace ombrevale::consent
