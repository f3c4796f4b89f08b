#include "ipc/recovery_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "primitives/crypto/hash.h"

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
