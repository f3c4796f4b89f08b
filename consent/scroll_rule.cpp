/*
 * Implements the scroll-to-end rule without a window. Each view message is classified into zoom,
 * disarming, scroll and downward flags. ScrollRule then turns those flags into ACCEPT's state in
 * this order: before_view_message, the view handles the message, after_view_message with old and
 * new positions, and later a recheck carrying the returned generation. Each disarm bumps the
 * generation, so rechecks posted earlier are ignored.
 */
#include "scroll_rule.h"

namespace ombrevale::consent {

namespace {

bool is_zoom(const ViewMessage& m) {
    if (m.message == msg::kSetZoom) return true;
    if (m.message == msg::kMouseWheel) return (m.wparam & kMouseControlFlag) != 0;
    if (m.message == msg::kKeyDown && m.control_down) {
        const auto k = static_cast<std::uint32_t>(m.wparam);
        return k == key::kZero || k == key::kAdd || k == key::kSubtract || k == key::kOemPlus ||
               k == key::kOemMinus;
    }
    return false;
}

bool is_scroll(const ViewMessage& m) {
    if (m.message == msg::kVScroll || m.message == msg::kMouseWheel) return true;
    if (m.message != msg::kKeyDown) return false;
    const auto k = static_cast<std::uint32_t>(m.wparam);
    return k == key::kPrior || k == key::kNext || k == key::kEnd || k == key::kHome ||
           k == key::kUp || k == key::kDown;
}

bool is_downward(const ViewMessage& m) {
    if (m.message == msg::kMouseWheel) {
        // The wheel delta is the signed high word of the low 32 bits.
        const auto delta = static_cast<std::int16_t>((m.wparam >> 16) & 0xFFFF);
        return delta < 0;
    }
    if (m.message == msg::kVScroll) {
        // The low word is the scroll request; thumb position and tracking count as downward, and
        // after_view_message still requires the position not to have moved up.
        const auto request = static_cast<std::uint32_t>(m.wparam & 0xFFFF);
        return request == scroll::kLineDown || request == scroll::kPageDown ||
               request == scroll::kThumbPosition || request == scroll::kThumbTrack ||
               request == scroll::kBottom;
    }
    if (m.message == msg::kKeyDown) {
        const auto k = static_cast<std::uint32_t>(m.wparam);
        return k == key::kDown || k == key::kNext || k == key::kEnd;
    }
    return false;
}

}  // namespace

MessageKind classify_view_message(const ViewMessage& m) {
    MessageKind kind;
    kind.zoom = is_zoom(m);
    kind.disarms_when_idle = kind.zoom || m.message == msg::kSize || m.message == msg::kSetFont ||
                             m.message == msg::kSetCharFormat;
    kind.scroll = is_scroll(m);
    // A Control+wheel still has scroll set, so after_view_message checks zoom separately; downward
    // is forced off here.
    kind.downward = !kind.zoom && is_downward(m);
    return kind;
}

void ScrollRule::disarm() {
    ++generation_;
    reached_end_ = false;
    accept_enabled_ = false;
}

void ScrollRule::begin_load() {
    disarm();
    busy_ = true;
    text_loaded_ = false;
}

void ScrollRule::finish_load() {
    text_loaded_ = true;
    busy_ = false;
}

// Generation and busy stay as they are, so a current recheck may still arrive, but the cleared
// text_loaded keeps ACCEPT off.
void ScrollRule::fail() {
    accept_enabled_ = false;
    text_loaded_ = false;
}

void ScrollRule::before_view_message(const MessageKind& kind) {
    if (!busy_ && kind.disarms_when_idle) disarm();
}

std::optional<std::uint64_t> ScrollRule::after_view_message(const MessageKind& kind, long old_y,
                                                            long new_y) {
    if (busy_ || !kind.scroll || kind.zoom) return std::nullopt;
    // reached_end_ stays set until the next disarm; an equal position, as with a down key already
    // at the bottom, also counts.
    if (kind.downward && new_y >= old_y) reached_end_ = true;
    // Upward scrolls also get a recheck, which can turn ACCEPT off when the last character is no
    // longer visible.
    return generation_;
}

std::optional<bool> ScrollRule::recheck(std::uint64_t posted_generation,
                                        bool last_character_visible) {
    if (posted_generation != generation_) return std::nullopt;
    // All four conditions must hold at the same moment; reached_end_ alone never enables ACCEPT.
    accept_enabled_ = text_loaded_ && !busy_ && reached_end_ && last_character_visible;
    return accept_enabled_;
}

std::optional<long> last_visible_character(long length, const CharAt& char_at) {
    // For "ab\r\n" of length 4, positions 3 and 2 are skipped and 1 is returned. A length of zero
    // or less skips the loop, and a failed read anywhere gives nothing.
    for (long p = length - 1; p >= 0; --p) {
        const auto c = char_at(p);
        if (!c) return std::nullopt;
        if (*c != u'\r' && *c != u'\n') return p;
    }
    return std::nullopt;
}

bool wholly_inside(const Box& inner, const Box& outer) {
    // A zero-width or zero-height box never counts as inside. Because right and bottom are
    // exclusive, shared edges are allowed.
    if (inner.left >= inner.right || inner.top >= inner.bottom) return false;
    if (outer.left >= outer.right || outer.top >= outer.bottom) return false;
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace ombrevale::consent
