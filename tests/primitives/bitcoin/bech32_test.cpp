/*
 * Tests bech32 and bech32m decoding and encoding against the shared vector file, the caller-set
 * length limit, case rules and what the encoder refuses. It also tests convert_bits, which
 * regroups bytes into five-bit values and back and is used here to build encoder input. Decoded
 * results carry hrp, values and encoding, and these feed straight back into bech32_encode for
 * round-trip checks.
 */
#include "primitives/bitcoin/bech32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::load_vectors;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Decodes every valid string with the stated encoding and re-encodes it to
// its lower-case form.
void check_valid(const char* list, Bech32Encoding encoding) {
    // Each entry in these lists is a single string, decoded under the default length limit.
    const auto vectors = load_vectors("bech32-vectors.json");
    for (const auto& v : vectors[list].items()) {
        SCOPED_TRACE(v.str());
        const auto decoded = bech32_decode(v.str());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->encoding, encoding);
        EXPECT_EQ(bech32_encode(encoding, decoded->hrp, decoded->values), lower(v.str()));
    }
}

TEST(Bech32, PublishedValidStringsDecodeWithTheirEncoding) {
    check_valid("valid_bech32", Bech32Encoding::Bech32);
    check_valid("valid_bech32m", Bech32Encoding::Bech32m);
}

TEST(Bech32, PublishedInvalidStringsAreRefused) {
    const auto vectors = load_vectors("bech32-vectors.json");
    for (const char* list : {"invalid_bech32", "invalid_bech32m"}) {
        for (const auto& v : vectors[list].items()) {
            SCOPED_TRACE(v["reason"].str());
            EXPECT_FALSE(bech32_decode(v["string"].str()));
        }
    }
}

TEST(Bech32, TheLengthLimitIsAParameter) {
    // 33 data bytes under a long prefix: 108 characters.
    const std::string hrp = "contactaddresswithalonghumanreadablepart";
    // 33 bytes are 264 bits, padded to 53 five-bit values.
    const auto values = *convert_bits(std::vector<std::uint8_t>(33, 0xa5), 8, 5, true);
    // The default limit refuses this text, while a limit of 160 admits it.
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32m, hrp, values));
    const auto text = bech32_encode(Bech32Encoding::Bech32m, hrp, values, 160);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), hrp.size() + 1 + values.size() + 6);
    EXPECT_FALSE(bech32_decode(*text));
    // The decoder honours the limit too: both the default and one below the exact length refuse
    // the text.
    EXPECT_FALSE(bech32_decode(*text, text->size() - 1));
    const auto decoded = bech32_decode(*text, 160);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->hrp, hrp);
    EXPECT_EQ(decoded->values, values);
    EXPECT_EQ(decoded->encoding, Bech32Encoding::Bech32m);
}

TEST(Bech32, DecodingRefusesMixedCaseAndReportsTheLowerCaseHrp) {
    // An all-upper-case string is accepted and its hrp is reported in lower case; mixing cases
    // anywhere is refused.
    const auto upper = bech32_decode("A12UEL5L");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->hrp, "a");
    EXPECT_FALSE(bech32_decode("a12UEL5L"));
    EXPECT_FALSE(bech32_decode("A12uel5l"));
}

TEST(Bech32, EncodingRefusesWhatCannotBeDecodedBack) {
    const std::vector<std::uint8_t> ok = {0, 1, 31};
    EXPECT_TRUE(bech32_encode(Bech32Encoding::Bech32, "a", ok));
    // The encoder emits only what decode accepts, which is a non-empty, lower-case hrp without
    // spaces and values below 32.
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32, "", ok));
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32, "A", ok));
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32, "a b", ok));
    // An 84-character hrp is refused even under a limit of 200. The 83-character hrp plus the
    // separator and the 6-character checksum makes 90 characters and passes the default.
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32, std::string(84, 'a'), {}, 200));
    EXPECT_TRUE(bech32_encode(Bech32Encoding::Bech32, std::string(83, 'a'), {}));
    EXPECT_FALSE(bech32_encode(Bech32Encoding::Bech32, "a", std::vector<std::uint8_t>{32}));
}

TEST(ConvertBits, RegroupsMostSignificantBitFirst) {
    const std::vector<std::uint8_t> bytes = {0xff, 0x00, 0x81};
    // 0xff 0x00 0x81 is 11111111 00000000 10000001. In groups of five that is 11111, 11100, 00000,
    // 01000, and 0001 padded to 00010, which gives 31, 28, 0, 8, 2.
    const auto five = convert_bits(bytes, 8, 5, true);
    ASSERT_TRUE(five);
    EXPECT_EQ(*five, (std::vector<std::uint8_t>{31, 28, 0, 8, 2}));
    // Going back from 5 to 8 bits without padding, the 25 bits give three bytes and one zero
    // padding bit.
    EXPECT_EQ(convert_bits(*five, 5, 8, false), bytes);
}

TEST(ConvertBits, UnpaddedDecodingRefusesSurplusOrNonZeroPadding) {
    // 3 values = 15 bits: one byte and 7 leftover bits (more than 4).
    EXPECT_FALSE(convert_bits(std::vector<std::uint8_t>{0, 0, 0}, 5, 8, false));
    // 2 values = 10 bits: one byte and 2 zero bits of padding.
    EXPECT_EQ(convert_bits(std::vector<std::uint8_t>{31, 28}, 5, 8, false),
              std::vector<std::uint8_t>{0xff});
    // The same with a non-zero padding bit.
    EXPECT_FALSE(convert_bits(std::vector<std::uint8_t>{31, 29}, 5, 8, false));
    // An input value wider than from_bits.
    EXPECT_FALSE(convert_bits(std::vector<std::uint8_t>{32}, 5, 8, true));
}

}  // namespace
}  // namespace ombrevale::btc
