// The one random source. Everything that needs randomness takes a
// RandomSource& so tests can script it; production code uses OsRandom.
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

// getrandom(2), looped until the buffer is full.
class OsRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override;
};

}  // namespace ombrevale
