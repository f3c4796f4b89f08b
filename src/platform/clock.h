// Wall and monotonic clocks behind one injectable interface: deadlines,
// idle time and back-off are tested with a fake clock, never by sleeping.
#pragma once

#include <chrono>

namespace ombrevale {

class Clock {
  public:
    virtual ~Clock() = default;
    // Wall-clock time, for values exchanged with the wallet service.
    virtual std::chrono::system_clock::time_point wall_now() const = 0;
    // Monotonic time, for local deadlines and idle time.
    virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::now();
    }
    std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace ombrevale
