#include "ipc/recovery_words.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "primitives/encoding/utf8.h"
#include "primitives/secure_memory.h"

namespace ombrevale {

namespace {

// A uniform draw from [0, bound) by rejection, so no value is favoured by
// the modulo.
std::uint64_t uniform_below(RandomSource& random, std::uint64_t bound) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = kMax - (kMax % bound + 1) % bound;  // multiple of bound, minus 1
    for (;;) {
        std::array<std::uint8_t, 8> bytes{};
        random.fill(bytes);
        std::uint64_t draw = 0;
        for (std::uint8_t byte : bytes) draw = (draw << 8) | byte;
        if (draw <= limit) return draw % bound;
    }
}

}  // namespace

std::vector<std::string_view> recovery_words(std::string_view phrase) {
    return encoding::utf8_split_white_space(phrase);
}

std::array<std::uint64_t, kConfirmedWordCount> choose_verification_positions(
    RandomSource& random, std::size_t word_count) {
    if (word_count < kConfirmedWordCount) std::abort();
    std::vector<std::uint64_t> positions(word_count);
    std::iota(positions.begin(), positions.end(), std::uint64_t{1});
    // The first steps of a Fisher-Yates shuffle: the first three places end
    // up as a uniformly chosen ordered triple.
    for (std::size_t i = 0; i < kConfirmedWordCount; ++i) {
        const std::size_t j = i + uniform_below(random, word_count - i);
        std::swap(positions[i], positions[j]);
    }
    std::array<std::uint64_t, kConfirmedWordCount> chosen{};
    std::copy_n(positions.begin(), kConfirmedWordCount, chosen.begin());
    std::ranges::sort(chosen);
    return chosen;
}

bool recovery_word_matches(std::string_view typed, std::string_view expected) {
    return ct_equal(encoding::utf8_trim(typed), expected);
}

}  // namespace ombrevale
