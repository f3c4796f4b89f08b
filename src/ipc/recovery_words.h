// The recovery-word check of a new wallet: which three words the user must
// type back, and how a typed word is compared with the phrase's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "primitives/random.h"
#include "primitives/secure_memory.h"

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
// time that depends only on the two lengths: neither the bytes of the words
// nor where the White_Space ends steer a branch or a memory address.
[[nodiscard]] bool recovery_word_matches(std::string_view typed, std::string_view expected);

// True when, at every place i, typed[i] matches (as recovery_word_matches)
// the phrase's word at the 1-based position positions[i]; a position of 0 or
// past the last word never matches, nor do lists of different lengths. All
// places are compared whatever the earlier ones gave, so the time depends
// only on the positions and the lengths, not on which word was wrong.
bool recovery_words_match(std::span<const std::string_view> words,
                          std::span<const std::uint64_t> positions,
                          std::span<const SecureString> typed);

}  // namespace ombrevale
