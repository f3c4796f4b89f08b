// Wall and monotonic clocks behind one injectable interface: deadlines,
// idle time and back-off are tested with a fake clock, never by sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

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

// Wall-clock Unix milliseconds of `wall`: whole seconds times 1000 plus the
// whole milliseconds of the fraction. nullopt for a time before
// 1970-01-01T00:00:00Z or beyond the signed 64-bit range.
std::optional<std::int64_t> unix_ms_of(std::chrono::system_clock::time_point wall);

}  // namespace ombrevale
