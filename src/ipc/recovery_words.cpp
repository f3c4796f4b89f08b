#include "ipc/recovery_words.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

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

// Branch-free helpers for the word comparison; the tests yield 1 or 0. The
// barrier hides a value from the optimiser, so it cannot turn the arithmetic
// back into branches on the secret.
std::size_t barrier(std::size_t value) {
    __asm__ __volatile__("" : "+r"(value));
    return value;
}

std::size_t is_zero(std::size_t value) {
    constexpr int kTopBit = std::numeric_limits<std::size_t>::digits - 1;
    return 1 ^ ((value | (0 - value)) >> kTopBit);
}

std::size_t equal(std::size_t a, std::size_t b) {
    return is_zero(a ^ b);
}

// For a < b, both below 2^(digits - 1).
std::size_t less(std::size_t a, std::size_t b) {
    constexpr int kTopBit = std::numeric_limits<std::size_t>::digits - 1;
    return (a - b) >> kTopBit;
}

// For first <= value <= last, all below 2^(digits - 1).
std::size_t between(std::size_t value, std::size_t first, std::size_t last) {
    return (1 ^ less(value, first)) & less(value, last + 1);
}

std::size_t select(std::size_t bit, std::size_t if_one, std::size_t if_zero) {
    return if_zero ^ ((if_one ^ if_zero) & (0 - bit));
}

std::size_t byte_at(std::string_view text, std::size_t at) {
    // The position is public; a byte past the end reads as 0, which no
    // White_Space sequence contains after its first byte.
    return at < text.size() ? barrier(static_cast<unsigned char>(text[at])) : 0;
}

// The length in bytes (1 to 3) of the White_Space character encoded at
// `at`, or 0 when none begins there, read without a branch on the bytes.
// The characters are the Unicode White_Space set in UTF-8: 09-0D, 20;
// C2 85, C2 A0; E1 9A 80, E2 80 80-8A, E2 80 A8, E2 80 A9, E2 80 AF,
// E2 81 9F, E3 80 80. Their first bytes are never continuation bytes, so a
// match here is a whole character of the text, as the decoder would see it.
std::size_t white_space_length(std::string_view text, std::size_t at) {
    const std::size_t b0 = byte_at(text, at);
    const std::size_t b1 = byte_at(text, at + 1);
    const std::size_t b2 = byte_at(text, at + 2);
    const std::size_t one = between(b0, 0x09, 0x0D) | equal(b0, 0x20);
    const std::size_t two = equal(b0, 0xC2) & (equal(b1, 0x85) | equal(b1, 0xA0));
    const std::size_t e2_80 =
        equal(b0, 0xE2) & equal(b1, 0x80) &
        (between(b2, 0x80, 0x8A) | equal(b2, 0xA8) | equal(b2, 0xA9) | equal(b2, 0xAF));
    const std::size_t three = (equal(b0, 0xE1) & equal(b1, 0x9A) & equal(b2, 0x80)) | e2_80 |
                              (equal(b0, 0xE2) & equal(b1, 0x81) & equal(b2, 0x9F)) |
                              (equal(b0, 0xE3) & equal(b1, 0x80) & equal(b2, 0x80));
    return one | (two << 1) | (three * 3);
}

// Where `text` without White_Space at either end begins and ends, as
// encoding::utf8_trim finds them (an all-space text gives 0, 0), in time
// that depends only on the length: every byte is visited and the bounds
// are chosen by masks.
std::pair<std::size_t, std::size_t> trimmed_bounds(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t seen = 0;      // a byte outside White_Space came before
    std::size_t previous = 0;  // White_Space length at the last byte
    std::size_t before = 0;    // and at the one before it
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t length = white_space_length(text, at);
        // Inside White_Space that begins here, one byte back (2 or 3 bytes
        // long) or two bytes back (3 long).
        const std::size_t covered = (1 ^ is_zero(length)) | (previous >> 1) | equal(before, 3);
        const std::size_t kept = barrier(1 ^ covered);
        begin = select(kept & (1 ^ seen), at, begin);
        end = select(kept, at + 1, end);
        seen |= kept;
        before = previous;
        previous = length;
    }
    return {begin, end};
}

// 1 when `typed`, trimmed, equals `expected`, else 0; in time that depends
// only on the two lengths. Every place where `expected` could sit in `typed`
// is compared in full, and the place the trim found is picked by masks, so no
// address depends on where the White_Space ends.
std::size_t word_match_bit(std::string_view typed, std::string_view expected) {
    const auto [begin, end] = trimmed_bounds(typed);
    const std::size_t size = expected.size();
    std::size_t found = 0;
    for (std::size_t at = 0; at + size <= typed.size(); ++at) {
        std::size_t diff = 0;
        for (std::size_t i = 0; i < size; ++i)
            diff |= barrier(static_cast<unsigned char>(typed[at + i]) ^
                            static_cast<unsigned char>(expected[i]));
        found |= barrier(is_zero(diff) & equal(at, begin) & equal(at + size, end));
    }
    return found;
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
    return word_match_bit(typed, expected) != 0;
}

bool recovery_words_match(std::span<const std::string_view> words,
                          std::span<const std::uint64_t> positions,
                          std::span<const SecureString> typed) {
    if (positions.size() != typed.size()) return false;
    bool in_range = true;
    std::size_t all = 1;
    // Every place is compared whatever the others gave, so the time does not
    // tell which word was wrong.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] == 0 || positions[i] > words.size()) {
            in_range = false;
            continue;
        }
        all = barrier(all & word_match_bit(typed[i].view(), words[positions[i] - 1]));
    }
    return in_range & (all != 0);
}

}  // namespace ombrevale
