/*
 * Tests the consent window geometry: the control rectangles derived from the client size, and a
 * window that needs a work area of at least 480 by 400 and is centred within it.
 */
#include "consent/layout.h"

#include <gtest/gtest.h>

namespace ombrevale::consent {
namespace {

TEST(ConsentLayout, ControlsFollowClientSize) {
    struct Case {
        int width, height;
        ControlLayout expected;
    };
    // Both sizes keep 20-pixel side margins (810 - 40 = 770) and put the buttons 48 pixels above
    // the bottom (681 - 633); the text box gets what is left, 681 - 175 = 506 and 321 - 175 = 146.
    const Case cases[] = {
        {810,
         681,
         {{20, 16, 770, 300},
          {20, 60, 770, 506},
          {20, 577, 770, 42},
          {390, 633, 190, 32},
          {595, 633, 190, 32}}},
        // Smallest tracking size's client area: DECLINE may start left of 0.
        {424,
         321,
         {{20, 16, 384, 300},
          {20, 60, 384, 146},
          {20, 217, 384, 42},
          {4, 273, 190, 32},
          {209, 273, 190, 32}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_controls(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

TEST(ConsentLayout, WindowNeedsWorkAreaAndIsCentred) {
    struct Case {
        const char* name;
        WorkArea area;
        std::optional<Rect> expected;
    };
    // At 1920 by 1080 the 850 by 720 window sits at (1920 - 850) / 2 = 535 and (1080 - 720) / 2 =
    // 180; at exactly 480 by 400 it shrinks to 440 by 360, leaving a 20-pixel margin.
    const Case cases[] = {
        {"479x400", {0, 0, 479, 400}, std::nullopt},
        {"480x399", {0, 0, 480, 399}, std::nullopt},
        {"480x400", {0, 0, 480, 400}, Rect{20, 20, 440, 360}},
        {"large", {0, 0, 1920, 1080}, Rect{535, 180, 850, 720}},
        // Odd differences drop the half pixel.
        {"offset", {100, 50, 1101, 851}, Rect{175, 90, 850, 720}},
        {"left of primary", {-1920, 0, 0, 1040}, Rect{-1385, 160, 850, 720}},
        {"inverted", {500, 500, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(window_in_work_area(c.area), c.expected) << c.name;
}

}  // namespace
}  // namespace ombrevale::consent
