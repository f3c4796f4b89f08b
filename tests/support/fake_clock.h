// A clock that stands still until a test moves it, so idle limits, back-off
// and deadlines are tested without sleeping. The wall and monotonic times
// move together with advance(); set_wall() moves the wall clock alone (a
// clock stepped by the user or by time synchronisation).
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace ombrevale::test {

class FakeClock final : public Clock {
  public:
    // 2026-01-01T00:00:00Z on the wall; an arbitrary monotonic origin.
    static constexpr std::int64_t kDefaultWallUnixMs = 1767225600000;

    FakeClock()
        : wall_(std::chrono::milliseconds(kDefaultWallUnixMs)),
          monotonic_(std::chrono::hours(1000)) {}

    std::chrono::system_clock::time_point wall_now() const override { return wall_; }
    std::chrono::steady_clock::time_point monotonic_now() const override { return monotonic_; }

    // Moves both clocks forward by `step`.
    template <class Rep, class Period>
    void advance(std::chrono::duration<Rep, Period> step) {
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(step);
        monotonic_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
    }
    void set_wall(std::chrono::system_clock::time_point wall) { wall_ = wall; }
    void set_wall_unix_ms(std::int64_t unix_ms) {
        wall_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(unix_ms));
    }

  private:
    std::chrono::system_clock::time_point wall_;
    std::chrono::steady_clock::time_point monotonic_;
};

}  // namespace ombrevale::test
