// The operating system's random source behind the RandomSource interface.
#pragma once

#include <cstdint>
#include <span>

#include "primitives/random.h"

namespace ombrevale {

// getrandom(2), looped until the buffer is full.
class OsRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override;
};

}  // namespace ombrevale
