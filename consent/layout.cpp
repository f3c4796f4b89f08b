/*
 * Computes consent window geometry as fixed offsets: controls keep 20-pixel side margins and hang
 * from the client's bottom edge, and the window is centred in the work area, capped at 850 by 720.
 */
#include "layout.h"

#include <algorithm>

namespace ombrevale::consent {

ControlLayout layout_controls(int width, int height) {
    ControlLayout l;
    l.language_list = {20, 16, width - 40, 300};
    // An 800 by 600 client gives a view 760 by 425 from y 60, the instruction at y 496 and both
    // buttons at y 552.
    l.agreement_view = {20, 60, width - 40, height - 175};
    l.instruction = {20, height - 104, width - 40, 42};
    l.decline = {width - 420, height - 48, 190, 32};
    l.accept = {width - 215, height - 48, 190, 32};
    return l;
}

std::optional<Rect> window_in_work_area(const WorkArea& area) {
    // 64-bit differences: a corrupt area must not overflow into a pass.
    const long long work_w = static_cast<long long>(area.right) - area.left;
    const long long work_h = static_cast<long long>(area.bottom) - area.top;
    if (work_w < kMinWorkWidth || work_h < kMinWorkHeight) return std::nullopt;
    // A work area from 0,0 to 1024,768 gives 850 by 720 at x 87, y 24.
    const long long w = std::min(work_w - 40, 850LL);
    const long long h = std::min(work_h - 40, 720LL);
    return Rect{static_cast<int>(area.left + (work_w - w) / 2),
                static_cast<int>(area.top + (work_h - h) / 2), static_cast<int>(w),
                static_cast<int>(h)};
}

}  // namespace ombrevale::consent
