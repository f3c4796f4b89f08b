// The one random source interface. Everything that needs randomness takes a
// RandomSource& so tests can script it; the operating system's source is
// OsRandom (platform/random.h).
#pragma once

#include <cstdint>
#include <span>

namespace ombrevale {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Fills `out` completely with cryptographically secure random bytes.
    // Never fails: an operating system that cannot supply randomness aborts
    // the process rather than hand out predictable keys.
    virtual void fill(std::span<std::uint8_t> out) = 0;
};

}  // namespace ombrevale
