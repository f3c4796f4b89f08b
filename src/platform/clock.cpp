/*
 * Converts a wall-clock time point to non-negative Unix milliseconds and gives nullopt when the
 * value cannot be represented.
 */
#include "platform/clock.h"

#include <limits>

namespace ombrevale {

std::optional<std::int64_t> unix_ms_of(std::chrono::system_clock::time_point wall) {
    using namespace std::chrono;
    const auto since_epoch = wall.time_since_epoch();
    if (since_epoch < since_epoch.zero()) return std::nullopt;
    const auto whole_seconds = duration_cast<seconds>(since_epoch);
    const auto fraction_ms = duration_cast<milliseconds>(since_epoch - whole_seconds);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const auto secs = static_cast<std::uint64_t>(whole_seconds.count());
    // Tests secs*1000 + fraction <= INT64_MAX without overflowing, by moving the terms to the
    // other side; with a fraction of 999, for example, secs may be at most (kMax - 999) / 1000.
    if (secs > static_cast<std::uint64_t>((kMax - fraction_ms.count()) / 1000)) return std::nullopt;
    return static_cast<std::int64_t>(secs) * 1000 + fraction_ms.count();
}

}  // namespace ombrevale
