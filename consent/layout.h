// Window geometry of the consent window: where the five controls go for a
// client size, and where the window goes in a work area. Pure arithmetic, so
// the numbers are tested without a window system.
#pragma once

#include <optional>

namespace ombrevale::consent {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct ControlLayout {
    Rect language_list;  // height is that of the open drop-down list
    Rect agreement_view;
    Rect instruction;
    Rect decline;
    Rect accept;
    friend bool operator==(const ControlLayout&, const ControlLayout&) = default;
};

// A work area in screen coordinates; right and bottom are exclusive.
struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

inline constexpr int kMinWorkWidth = 480;
inline constexpr int kMinWorkHeight = 400;
inline constexpr int kMinTrackWidth = 440;
inline constexpr int kMinTrackHeight = 360;

// Places the controls for a client area `width` by `height` pixels. Sizes may
// come out negative for a tiny client area; the window system clamps them.
[[nodiscard]] ControlLayout layout_controls(int width, int height);

// The consent window's rectangle centred in `area`, or nothing when the area
// is narrower than 480 or lower than 400 pixels (the window must not open).
[[nodiscard]] std::optional<Rect> window_in_work_area(const WorkArea& area);

}  // namespace ombrevale::consent
