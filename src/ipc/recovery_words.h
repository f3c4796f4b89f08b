// The recovery-word check of a new wallet: which three words the user must
// type back, and how a typed word is compared with the phrase's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "primitives/random.h"

namespace ombrevale {

// How many words the user confirms.
inline constexpr std::size_t kConfirmedWordCount = 3;

// The words of a recovery phrase: the pieces between runs of Unicode
// White_Space, in phrase order, no empty ones. The pieces view `phrase`.
std::vector<std::string_view> recovery_words(std::string_view phrase);

// Three distinct 1-based positions among `word_count` words, ascending, each
// set of three equally likely, drawn from `random`. Takes word_count >= 3;
// fewer aborts (a caller bug: phrases have 12 words or more).
std::array<std::uint64_t, kConfirmedWordCount> choose_verification_positions(
    RandomSource& random, std::size_t word_count);

// True when `typed`, without the Unicode White_Space at either end, equals
// `expected` byte for byte (no case folding, no normalisation), compared in
// time that depends only on the lengths.
[[nodiscard]] bool recovery_word_matches(std::string_view typed, std::string_view expected);

}  // namespace ombrevale
