#include "primitives/crypto/ed25519.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/vectors.h"

namespace ombrevale::crypto {
namespace {

using testing::load_vectors;
using testing::unhex;

template <class Bytes>
std::vector<std::uint8_t> vec(const Bytes& b) {
    return {b.begin(), b.end()};
}

// RFC 8032 section 7.1, TEST 1-3.
TEST(Ed25519, Rfc8032KeysSignaturesAndBothVerifications) {
    const auto file = load_vectors("rfc8032-ed25519.json");
    int ran = 0;
    for (const auto& t : file["tests"].items()) {
        SCOPED_TRACE(t["test"].integer());
        const auto seed = unhex(t["secret_key"].str());
        const auto public_key = unhex(t["public_key"].str());
        const auto message = unhex(t["message"].str());
        const auto signature = unhex(t["signature"].str());

        const auto pair = Ed25519KeyPair::from_seed(seed);
        EXPECT_EQ(vec(pair.public_key()), public_key);
        EXPECT_EQ(vec(pair.seed()), seed);
        EXPECT_EQ(vec(pair.sign(message)), signature);
        EXPECT_TRUE(ed25519_verify_strict(public_key, message, signature));
        EXPECT_TRUE(ed25519_verify_plain(public_key, message, signature));
        EXPECT_TRUE(ed25519_is_valid_point(public_key));
        ++ran;
    }
    EXPECT_EQ(ran, 3);
}

// The y coordinate of an encoding (sign bit cleared), little-endian.
std::array<std::uint8_t, 32> y_of(std::span<const std::uint8_t> encoding) {
    std::array<std::uint8_t, 32> y{};
    std::copy(encoding.begin(), encoding.end(), y.begin());
    y[31] &= 0x7f;
    return y;
}

// y >= p = 2^255 - 19: not the canonical encoding of a field element.
bool non_canonical(std::span<const std::uint8_t> encoding) {
    const auto y = y_of(encoding);
    return y[31] == 0x7f &&
           std::all_of(y.begin() + 1, y.begin() + 31, [](std::uint8_t b) { return b == 0xff; }) &&
           y[0] >= 0xed;
}

// The y coordinates of the eight points of order dividing 8: 0 and 1 (x = 0 or
// y = 0), p - 1, and the two of the order-8 points.
bool small_order(std::span<const std::uint8_t> encoding) {
    static const std::vector<std::vector<std::uint8_t>> kSmallOrderY = {
        unhex("0000000000000000000000000000000000000000000000000000000000000000"),
        unhex("0100000000000000000000000000000000000000000000000000000000000000"),
        unhex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
        unhex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"),
        unhex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"),
    };
    const auto y = vec(y_of(encoding));
    return std::find(kSmallOrderY.begin(), kSmallOrderY.end(), y) != kSmallOrderY.end();
}

// Wycheproof EdDSA (Ed25519). The plain form is RFC 8032 exactly: every valid
// test verifies, every invalid one (bad sizes, S >= L, altered bytes) does not.
// The strict form refuses every invalid one too, and beyond RFC 8032 it
// refuses a small-order public key or R and a non-canonical encoding of
// either; any valid test it refuses must be one of those.
TEST(Ed25519, Wycheproof) {
    const auto file = load_vectors("wycheproof-ed25519.json");
    int valid = 0;
    int invalid = 0;
    int strict_only_refusals = 0;
    for (const auto& group : file["testGroups"].items()) {
        const auto public_key = unhex(group["key"]["pk"].str());
        for (const auto& t : group["tests"].items()) {
            SCOPED_TRACE(t["tcId"].integer());
            const auto message = unhex(t["msg"].str());
            const auto signature = unhex(t["sig"].str());
            const bool plain = ed25519_verify_plain(public_key, message, signature);
            const bool strict = ed25519_verify_strict(public_key, message, signature);
            if (t["result"].str() == "valid") {
                ++valid;
                EXPECT_TRUE(plain);
                if (strict) continue;
                ++strict_only_refusals;
                const auto r = std::span(signature).first(32);
                EXPECT_TRUE(small_order(public_key) || small_order(r) ||
                            non_canonical(public_key) || non_canonical(r));
            } else {
                ASSERT_EQ(t["result"].str(), "invalid");
                ++invalid;
                EXPECT_FALSE(plain);
                EXPECT_FALSE(strict);
            }
        }
    }
    EXPECT_EQ(valid + invalid, file["numberOfTests"].integer());
    EXPECT_GE(valid, 80);
    EXPECT_GE(invalid, 50);
    // This file's valid tests use full-order keys and R: the strict form accepts them all.
    EXPECT_EQ(strict_only_refusals, 0);
}

// The identity as public key and as R with S = 0 satisfies the RFC 8032
// equation for every message, so the plain form accepts it; the strict form
// refuses it, which is why keys A and B are checked strictly.
TEST(Ed25519, SmallOrderKeyAndRSeparateTheForms) {
    std::vector<std::uint8_t> public_key(32, 0);
    public_key[0] = 0x01;
    std::vector<std::uint8_t> signature(64, 0);
    signature[0] = 0x01;
    for (const char* text : {"", "any message", "OMBREVALE-SEND-AUTH-v1"}) {
        SCOPED_TRACE(text);
        const auto message = testing::byte_vector(text);
        EXPECT_TRUE(ed25519_verify_plain(public_key, message, signature));
        EXPECT_FALSE(ed25519_verify_strict(public_key, message, signature));
    }
}

TEST(Ed25519, WrongSizesAreRefusedByBothForms) {
    const auto pair = Ed25519KeyPair::from_seed(std::vector<std::uint8_t>(32, 7));
    const auto message = testing::byte_vector("m");
    const auto signature = pair.sign(message);
    const auto key = pair.public_key();
    ASSERT_TRUE(ed25519_verify_plain(key, message, signature));
    for (auto* verify : {&ed25519_verify_plain, &ed25519_verify_strict}) {
        EXPECT_FALSE(verify(std::span(key).first(31), message, signature));
        EXPECT_FALSE(verify(key, message, std::span(signature).first(63)));
        auto longer = vec(signature);
        longer.push_back(0);
        EXPECT_FALSE(verify(key, message, longer));
    }
}

TEST(Ed25519, SeedOfWrongSizeIsACallerBug) {
    EXPECT_DEATH(Ed25519KeyPair::from_seed(std::vector<std::uint8_t>(31, 1)), "");
}

struct PointCase {
    const char* hex;
    bool valid;
    const char* why;
};

// Decoding only: small-order points are points of the curve.
TEST(Ed25519, IsValidPointDecodes) {
    const PointCase cases[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", true, "RFC key"},
        {"0100000000000000000000000000000000000000000000000000000000000000", true, "identity"},
        {"0100000000000000000000000000000000000000000000000000000000000080", false,
         "x = 0 with sign bit"},
        {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true,
         "y = p - 1, order 2"},
        {"0000000000000000000000000000000000000000000000000000000000000000", true,
         "y = 0, order 4"},
        {"0000000000000000000000000000000000000000000000000000000000000080", true,
         "y = 0, negative x"},
        {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", true, "order 8"},
        {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, "y = p"},
        {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, "y = p + 1"},
        {"0200000000000000000000000000000000000000000000000000000000000000", false,
         "y = 2: x^2 not a square"},
        {"0300000000000000000000000000000000000000000000000000000000000000", true, "y = 3"},
        {"0300000000000000000000000000000000000000000000000000000000000080", true,
         "y = 3, negative x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ed25519_is_valid_point(unhex(c.hex)), c.valid);
    }
    EXPECT_FALSE(ed25519_is_valid_point(std::vector<std::uint8_t>(31, 0)));
}

}  // namespace
}  // namespace ombrevale::crypto
