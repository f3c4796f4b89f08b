/*
 * Checks the lowercase hex encoder, the two decoders, which differ only in whether they accept
 * uppercase digits, and is_lower_hex, which requires lowercase digits and an exact length.
 */
#include "primitives/encoding/hex.h"

#include <gtest/gtest.h>

namespace ombrevale::encoding {
namespace {

TEST(Hex, EncodesLowercaseHighNibbleFirst) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa5ff");
    EXPECT_EQ(hex_lower({}), "");
}

struct Case {
    std::string_view text;
    // Expected hex_decode result; nullopt means refused.
    std::optional<std::vector<std::uint8_t>> either_case;
    // Expected hex_decode_lower result; nullopt means refused.
    std::optional<std::vector<std::uint8_t>> lower_only;
};

TEST(Hex, DecodesEitherCaseOrLowercaseOnly) {
    using Bytes = std::vector<std::uint8_t>;
    // "a5B6" has a single uppercase digit, which is enough for hex_decode_lower to refuse the
    // whole text.
    const Case cases[] = {
        {"", Bytes{}, Bytes{}},
        {"00ff", Bytes{0x00, 0xff}, Bytes{0x00, 0xff}},
        {"a5B6", Bytes{0xa5, 0xb6}, std::nullopt},
        {"ABCDEF", Bytes{0xab, 0xcd, 0xef}, std::nullopt},
        {"abc", std::nullopt, std::nullopt},  // odd length
        {"0g", std::nullopt, std::nullopt},   // not a digit
        {"0 ", std::nullopt, std::nullopt},
        {" 00", std::nullopt, std::nullopt},
        {"0x00", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(hex_decode(c.text), c.either_case);
        EXPECT_EQ(hex_decode_lower(c.text), c.lower_only);
    }
}

TEST(Hex, IsLowerHexChecksLengthAndDigits) {
    const std::string key(64, 'a');
    EXPECT_TRUE(is_lower_hex(key, 64));
    EXPECT_TRUE(is_lower_hex("0123456789abcdef", 16));
    EXPECT_TRUE(is_lower_hex("", 0));
    EXPECT_FALSE(is_lower_hex(key, 63));
    // Every digit is valid, but 63 characters fail the required length of 64.
    EXPECT_FALSE(is_lower_hex(key.substr(1), 64));
    EXPECT_FALSE(is_lower_hex("0123456789ABCDEF", 16));
    EXPECT_FALSE(is_lower_hex("0123456789abcdeg", 16));
}

}  // namespace
}  // namespace ombrevale::encoding
