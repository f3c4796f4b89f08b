// The scroll-to-end rule of the consent window, apart from the window system:
// which messages of the agreement view are zooms, scrolls and downward
// scrolls; the state that decides when ACCEPT may be enabled; and the walk
// that finds the last character that must be visible.
//
// The Win32 layer feeds view messages through `classify_view_message` and
// the `ScrollRule` and carries out what it answers (disable ACCEPT, post a
// recheck); the rule itself never touches a window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace ombrevale::consent {

// Message and key values of the window system, so the classifier needs no
// Windows header. Their values are fixed by the platform's ABI.
namespace msg {
inline constexpr std::uint32_t kSize = 0x0005;
inline constexpr std::uint32_t kSetFont = 0x0030;
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kVScroll = 0x0115;
inline constexpr std::uint32_t kMouseWheel = 0x020A;
inline constexpr std::uint32_t kSetCharFormat = 0x0400 + 68;
inline constexpr std::uint32_t kSetZoom = 0x0400 + 225;
inline constexpr std::uint32_t kConsentRecheck = 0x8000 + 17;  // WM_APP + 17
}  // namespace msg

namespace key {
inline constexpr std::uint32_t kPrior = 0x21;
inline constexpr std::uint32_t kNext = 0x22;
inline constexpr std::uint32_t kEnd = 0x23;
inline constexpr std::uint32_t kHome = 0x24;
inline constexpr std::uint32_t kUp = 0x26;
inline constexpr std::uint32_t kDown = 0x28;
inline constexpr std::uint32_t kZero = 0x30;
inline constexpr std::uint32_t kAdd = 0x6B;
inline constexpr std::uint32_t kSubtract = 0x6D;
inline constexpr std::uint32_t kOemPlus = 0xBB;
inline constexpr std::uint32_t kOemMinus = 0xBD;
}  // namespace key

inline constexpr std::uint64_t kMouseControlFlag = 0x0008;  // MK_CONTROL in the wheel's wParam

namespace scroll {
inline constexpr std::uint32_t kLineDown = 1;
inline constexpr std::uint32_t kPageDown = 3;
inline constexpr std::uint32_t kThumbPosition = 4;
inline constexpr std::uint32_t kThumbTrack = 5;
inline constexpr std::uint32_t kBottom = 7;
}  // namespace scroll

struct ViewMessage {
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    bool control_down = false;  // Control key state read when the message arrived
};

struct MessageKind {
    bool zoom = false;
    bool disarms_when_idle = false;  // zoom, size, font or format change
    bool scroll = false;             // tracked: a recheck follows it
    bool downward = false;           // never set for a zoom
    friend bool operator==(const MessageKind&, const MessageKind&) = default;
};

// Classifies one message of the agreement view. A Control+wheel is a zoom
// and not a tracked scroll.
[[nodiscard]] MessageKind classify_view_message(const ViewMessage& m);

// State of one consent window's ACCEPT decision. Starts busy with nothing
// loaded; every disarming event bumps the generation so that rechecks
// posted before it are dropped.
class ScrollRule {
  public:
    [[nodiscard]] std::uint64_t generation() const { return generation_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] bool accept_enabled() const { return accept_enabled_; }
    [[nodiscard]] bool text_loaded() const { return text_loaded_; }
    [[nodiscard]] bool reached_end() const { return reached_end_; }

    void set_busy(bool busy) { busy_ = busy; }

    // New generation; ACCEPT off until a fresh downward scroll and recheck.
    void disarm();

    // A language load starts: disarms, sets busy, clears text_loaded.
    void begin_load();
    // The verified text is shown: text_loaded set, busy cleared.
    void finish_load();
    // A failure in the window's handlers: ACCEPT off, nothing loaded. busy
    // is left as it was (a failed load leaves it set).
    void fail();

    // Bookkeeping for a view message after the view has handled it, with the
    // vertical scroll position read before and after. Disarming by zoom,
    // size, font or format must be done first with `before_view_message`.
    // Returns the generation to post with a recheck, or nothing when the
    // message is not tracked (busy, zoom, or not a scroll).
    [[nodiscard]] std::optional<std::uint64_t> after_view_message(const MessageKind& kind,
                                                                  long old_y, long new_y);
    // Disarms for a zoom, size, font or format change unless busy.
    void before_view_message(const MessageKind& kind);

    // A recheck arrives. Stale generations are ignored (nothing returned);
    // otherwise ACCEPT's new state, given whether the last character is
    // wholly visible now.
    [[nodiscard]] std::optional<bool> recheck(std::uint64_t posted_generation,
                                              bool last_character_visible);

  private:
    std::uint64_t generation_ = 0;
    bool busy_ = true;
    bool accept_enabled_ = false;
    bool text_loaded_ = false;
    bool reached_end_ = false;
};

// Reads the UTF-16 unit at a position, or nothing when the read fails.
using CharAt = std::function<std::optional<char16_t>(long position)>;

// Position of the last character of a `length`-unit text that is not a
// carriage return or line feed, walking back one read at a time. Nothing
// for an empty text, a text of line breaks only, or a failed read.
[[nodiscard]] std::optional<long> last_visible_character(long length, const CharAt& char_at);

// Rectangles as the window system gives them: right and bottom exclusive.
struct Box {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// True when `inner` lies wholly inside `outer` and neither is empty.
[[nodiscard]] bool wholly_inside(const Box& inner, const Box& outer);

}  // namespace ombrevale::consent
