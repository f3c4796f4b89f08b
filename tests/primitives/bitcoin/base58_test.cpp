/*
 * Checks base58 and base58check encoding and decoding against known strings, the result-size bound
 * that decode takes as its second argument, and the refusal of bad checksums.
 */
#include "primitives/bitcoin/base58.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::byte_vector;
using testing::unhex;

// Each leading zero byte becomes a '1' and back, so 00 gives "1" and ten zero bytes give ten '1's;
// empty input maps to the empty string.
TEST(Base58, EncodesAndDecodesKnownValues) {
    const struct {
        const char* hex;
        const char* text;
    } cases[] = {
        {"", ""},
        {"00", "1"},
        {"0000", "11"},
        {"61", "2g"},
        {"626262", "a3gV"},
        {"636363", "aPEr"},
        {"00000000000000000000", "1111111111"},
        {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
         "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
        {"516b6fcd0f", "ABnLTmg"},
        {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base58_encode(unhex(c.hex)), c.text);
        EXPECT_EQ(base58_decode(c.text, 100), unhex(c.hex));
    }
    EXPECT_EQ(base58_encode(byte_vector("hello world")), "StV1DL6CwTryKyV");
}

TEST(Base58, DecodeRefusesForeignCharactersAndOversizedResults) {
    for (const char* text : {"0", "O", "I", "l", "a3gV ", " a3gV", "a3\ngV", "+"})
        EXPECT_FALSE(base58_decode(text, 100)) << text;
    // "a3gV" decodes to three bytes, so a bound of 3 accepts it and a bound of 2 refuses it; "111"
    // is three zero bytes, which is also over 2.
    EXPECT_EQ(base58_decode("a3gV", 3), unhex("626262"));
    EXPECT_FALSE(base58_decode("a3gV", 2));
    EXPECT_FALSE(base58_decode("111", 2));
}

TEST(Base58Check, RoundTripsAndRefusesBadChecksums) {
    // The genesis block's pay-to address: version 0, then the key hash.
    const auto payload = unhex("0062e907b15cbf27d5425399ebf6f0fb50ebb88f18");
    EXPECT_EQ(base58check_encode(payload), "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa");
    EXPECT_EQ(base58check_decode("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", 21), payload);
    // One character changed, one dropped, and a payload over the bound.
    EXPECT_FALSE(base58check_decode("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNb", 21));
    EXPECT_FALSE(base58check_decode("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfN", 21));
    EXPECT_FALSE(base58check_decode("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", 20));
    // Fewer bytes than a checksum.
    EXPECT_FALSE(base58check_decode("", 21));
    EXPECT_FALSE(base58check_decode("2g", 21));
    // An empty payload is allowed.
    EXPECT_EQ(base58check_decode(base58check_encode({}), 0), std::vector<std::uint8_t>{});
}

}  // namespace
}  // namespace ombrevale::btc
