/*
 * Checks public-key parsing, secret-key range checks, and DER signing and verification, using a
 * fixed key pair from BIP143 and the curve's generator as known points. Signing and deriving
 * public keys take a Secp256k1Context seeded from the fixture's OsRandom, while parse_public_key
 * is called without a context. Keys of either SEC1 form parse to the 33-byte compressed form.
 */
#include "primitives/bitcoin/ecdsa.h"

#include <gtest/gtest.h>

#include "platform/random.h"
#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::unhex;

// BIP143's second example key and its public key.
constexpr const char* kSecretHex =
    "619c335025c7f4012e556c2a58b2506e30b8511b53ade95ea316fd8c3286feb9";
constexpr const char* kPublicHex =
    "025476c2e83188368da1ff3e292e7acafcdb3566bb0ad253f62fc70f07aeee6357";
// The generator point G in both SEC1 forms.
constexpr const char* kGCompressed =
    "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
constexpr const char* kGUncompressed =
    "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";

// random_ is declared before ctx_ so it exists when the context is constructed from it.
class Ecdsa : public ::testing::Test {
  protected:
    OsRandom random_;
    Secp256k1Context ctx_{random_};
};

TEST_F(Ecdsa, ParsesPublicKeysIntoCompressedForm) {
    const auto compressed = parse_public_key(unhex(kGCompressed));
    ASSERT_TRUE(compressed);
    EXPECT_EQ(std::vector<std::uint8_t>(compressed->begin(), compressed->end()),
              unhex(kGCompressed));
    // The 65-byte form of G parses to the same compressed value, so both inputs compare equal.
    EXPECT_EQ(parse_public_key(unhex(kGUncompressed)), compressed);

    std::vector<std::uint8_t> off_curve(33, 0x00);  // no point has x = 0 (7 is no square mod p)
    off_curve[0] = 0x02;
    auto bad_prefix = unhex(kGCompressed);
    bad_prefix[0] = 0x05;
    auto bad_y = unhex(kGUncompressed);
    // Changing the last byte of y leaves a point that is not on the curve, while its prefix and
    // length stay valid.
    bad_y[64] ^= 0x01;
    EXPECT_FALSE(parse_public_key(off_curve));
    EXPECT_FALSE(parse_public_key(bad_prefix));
    EXPECT_FALSE(parse_public_key(bad_y));
    // Wrong lengths are refused, including 32 bytes with a valid prefix and empty input.
    EXPECT_FALSE(parse_public_key(std::vector<std::uint8_t>(32, 0x02)));
    EXPECT_FALSE(parse_public_key({}));
}

TEST_F(Ecdsa, RefusesSecretKeysOutsideTheGroup) {
    // Each entry breaks one rule for a secret key: zero, the group order itself, or a length other
    // than 32 bytes.
    const std::vector<std::vector<std::uint8_t>> bad = {
        std::vector<std::uint8_t>(32, 0x00),
        unhex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"),  // n
        std::vector<std::uint8_t>(31, 0x01),
    };
    // The all-zero digest is never reached by signing, since each key here is refused first.
    Hash256 digest{};
    for (const auto& key : bad) {
        const SecureBytes secret = secure_bytes(key);
        EXPECT_EQ(public_key_from_secret(ctx_, secret).error(), EcdsaError::InvalidSecretKey);
        EXPECT_EQ(ecdsa_sign_der(ctx_, digest, secret).error(), EcdsaError::InvalidSecretKey);
    }
}

TEST_F(Ecdsa, SignaturesAreDeterministicLowSAndBoundToDigestAndKey) {
    const SecureBytes secret = secure_bytes(unhex(kSecretHex));
    const auto public_key = unhex(kPublicHex);
    // Sixteen digests, each filled with one byte value from 0 to 15, are each signed twice.
    for (std::uint8_t i = 0; i < 16; ++i) {
        Hash256 digest{};
        digest.fill(i);
        const auto first = ecdsa_sign_der(ctx_, digest, secret);
        const auto second = ecdsa_sign_der(ctx_, digest, secret);
        ASSERT_TRUE(first);
        // Signing twice gives identical bytes, so no fresh randomness enters the signature.
        EXPECT_EQ(*first, *second);
        // libsecp256k1's verification refuses high-S, so this also shows low-S.
        EXPECT_TRUE(ecdsa_verify_der(ctx_, digest, *first, public_key));
        Hash256 other = digest;
        // Flipping one bit of the digest, or using G as the public key, must both fail
        // verification.
        other[0] ^= 0x80;
        EXPECT_FALSE(ecdsa_verify_der(ctx_, other, *first, public_key));
        EXPECT_FALSE(ecdsa_verify_der(ctx_, digest, *first, unhex(kGCompressed)));
    }
    Hash256 digest{};
    // An empty signature, and a public key that is empty, are refused rather than accepted.
    EXPECT_FALSE(ecdsa_verify_der(ctx_, digest, {}, public_key));
    EXPECT_FALSE(ecdsa_verify_der(ctx_, digest, unhex("3006020101020101"), {}));
}

}  // namespace
}  // namespace ombrevale::btc
