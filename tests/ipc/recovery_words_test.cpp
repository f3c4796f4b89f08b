#include "ipc/recovery_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "primitives/crypto/hash.h"
#include "primitives/encoding/utf8.h"

namespace ombrevale {
namespace {

// A reproducible stream: SHA-256 of a counter, so the draws below are the
// same on every run and the statistics cannot flake.
class CounterRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override {
        for (std::uint8_t& byte : out) {
            if (used_ == block_.size()) {
                block_ = crypto::sha256(std::to_string(counter_++));
                used_ = 0;
            }
            byte = block_[used_++];
        }
    }

  private:
    std::uint64_t counter_ = 0;
    crypto::Sha256Digest block_{};
    std::size_t used_ = block_.size();
};

TEST(RecoveryWords, SplitsAtRunsOfUnicodeWhiteSpace) {
    const auto words = recovery_words(" abandon\t\tability\u3000able \n");
    EXPECT_EQ(words, (std::vector<std::string_view>{"abandon", "ability", "able"}));
    EXPECT_TRUE(recovery_words(" \n ").empty());
}

TEST(RecoveryWords, MatchesATrimmedWordExactly) {
    EXPECT_TRUE(recovery_word_matches("abandon", "abandon"));
    EXPECT_TRUE(recovery_word_matches("  abandon \n", "abandon"));
    EXPECT_TRUE(recovery_word_matches("\u00a0abandon\u2003", "abandon"));
    EXPECT_FALSE(recovery_word_matches("ABANDON", "abandon"));
    EXPECT_FALSE(recovery_word_matches("aban don", "abandon"));
    EXPECT_FALSE(recovery_word_matches("abando", "abandon"));
    EXPECT_FALSE(recovery_word_matches("", "abandon"));
}

// The comparison trims without decoding; it must find the same ends as the
// decoder's trim on every mix of White_Space, look-alikes (U+200B, U+0086,
// control characters next to the space range), malformed and truncated bytes
// and pieces that only together form a space character.
TEST(RecoveryWords, MatchTrimsExactlyAsTheDecoderDoes) {
    const std::string_view pieces[] = {
        "a",      "\xC3\xA9", " ",        "\t",     "\r",       "\x08",   "\x0E",   "\u0085",
        "\u00a0", "\xC2",     "\xC2\x86", "\u1680", "\u2000",   "\u200a", "\u200b", "\u2028",
        "\u2029", "\u202f",   "\u205f",   "\u3000", "\xE2\x80", "\x80",   "\x9F",   "\xF0",
    };
    std::vector<std::string> texts{""};
    for (int round = 0; round < 3; ++round) {
        const std::size_t shorter = texts.size();
        for (std::size_t i = 0; i < shorter; ++i)
            for (std::string_view piece : pieces) texts.push_back(texts[i] + std::string(piece));
    }
    for (const std::string& typed : texts) {
        const std::string trimmed(encoding::utf8_trim(typed));
        ASSERT_TRUE(recovery_word_matches(typed, trimmed)) << testing::PrintToString(typed);
        ASSERT_FALSE(recovery_word_matches(typed, trimmed + "a")) << testing::PrintToString(typed);
        ASSERT_EQ(recovery_word_matches(typed, "a"), trimmed == "a")
            << testing::PrintToString(typed);
        if (trimmed.empty()) continue;
        ASSERT_FALSE(recovery_word_matches(typed, trimmed.substr(1)))
            << testing::PrintToString(typed);
        ASSERT_FALSE(recovery_word_matches(typed, trimmed.substr(0, trimmed.size() - 1)))
            << testing::PrintToString(typed);
    }
}

TEST(RecoveryWords, ListsMatchOnlyWhenEveryPlaceMatches) {
    const std::vector<std::string_view> words{"abandon", "ability", "able", "about"};
    struct Case {
        std::vector<std::uint64_t> positions;
        std::vector<std::string_view> typed;
        bool matches;
    };
    const Case cases[] = {
        {{1, 3, 4}, {"abandon", " able", "about\n"}, true},
        {{4, 1, 3}, {"about", "abandon", "able"}, true},
        {{1, 3, 4}, {"abandoN", "able", "about"}, false},
        {{1, 3, 4}, {"abandon", "ability", "about"}, false},
        {{1, 3, 4}, {"abandon", "able", "abou"}, false},
        {{0, 3, 4}, {"abandon", "able", "about"}, false},
        {{1, 3, 5}, {"abandon", "able", "about"}, false},
        {{1, 3}, {"abandon", "able", "about"}, false},
    };
    for (const Case& c : cases) {
        std::vector<SecureString> typed;
        for (std::string_view word : c.typed) typed.emplace_back(word);
        EXPECT_EQ(recovery_words_match(words, c.positions, typed), c.matches)
            << testing::PrintToString(c.positions) << " " << testing::PrintToString(c.typed);
    }
}

TEST(VerificationPositions, AreThreeDistinctAscendingPositionsSpreadEvenly) {
    CounterRandom random;
    constexpr int kDraws = 24000;
    std::map<std::uint64_t, int> per_position;
    std::set<std::array<std::uint64_t, 3>> sets;
    for (int i = 0; i < kDraws; ++i) {
        const auto chosen = choose_verification_positions(random, 24);
        ASSERT_GE(chosen[0], 1u);
        ASSERT_LT(chosen[0], chosen[1]);
        ASSERT_LT(chosen[1], chosen[2]);
        ASSERT_LE(chosen[2], 24u);
        for (std::uint64_t p : chosen) ++per_position[p];
        sets.insert(chosen);
    }
    // Each position is expected 3000 times (3/24 of the draws); a biased
    // choice (say the last places never drawn, or a modulo skew) leaves this
    // band. The band is about six standard deviations wide.
    ASSERT_EQ(per_position.size(), 24u);
    for (const auto& [position, count] : per_position) {
        EXPECT_GT(count, 2700) << position;
        EXPECT_LT(count, 3300) << position;
    }
    // Most of the 2024 possible sets occur.
    EXPECT_GT(sets.size(), 2000u);
}

TEST(VerificationPositions, WorkForTheSmallestWordCount) {
    CounterRandom random;
    EXPECT_EQ(choose_verification_positions(random, 3), (std::array<std::uint64_t, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace ombrevale
