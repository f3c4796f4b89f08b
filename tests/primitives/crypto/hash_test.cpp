/*
 * Checks SHA-256, RIPEMD-160, HMAC-SHA256/512 and PBKDF2-HMAC-SHA512 against published answers,
 * given inline or loaded from vector files. It also checks that a Sha256Stream fed in uneven
 * pieces gives the one-shot digest. Each loop counts its vectors, so a vector file that loses
 * entries fails instead of passing with fewer checks.
 */
#include "primitives/crypto/hash.h"

#include <gtest/gtest.h>

#include <string>

#include "support/vectors.h"

namespace ombrevale::crypto {
namespace {

using testing::byte_vector;
using testing::load_vectors;
using testing::unhex;

// Copies any byte container into a vector, so fixed-size digest arrays can be compared with what
// unhex returns.
template <class Bytes>
std::vector<std::uint8_t> vec(const Bytes& b) {
    return {b.begin(), b.end()};
}

struct DigestCase {
    std::string input;
    const char* sha256_hex;
    const char* ripemd160_hex;
};

// FIPS 180-2 and the RIPEMD-160 authors' published answers.
TEST(Hash, Sha256AndRipemd160KnownAnswers) {
    // The million-'a' input spans many 64-byte blocks, so it exercises the block loop and not only
    // the final padded block.
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(vec(sha256(c.input)), unhex(c.sha256_hex));
        // The string and byte-vector overloads of sha256 must give the same digest.
        EXPECT_EQ(vec(sha256(byte_vector(c.input))), unhex(c.sha256_hex));
        EXPECT_EQ(vec(ripemd160(byte_vector(c.input))), unhex(c.ripemd160_hex));
    }
}

TEST(Hash, StreamInUnevenPartsEqualsOneShot) {
    const std::string text(1000000, 'a');
    Sha256Stream stream;
    std::size_t at = 0;
    // Part sizes run 1, 10, 73, 514, 3601, 25210, 176473, so most updates end partway through a
    // 64-byte block; the next size, 1235314, is cut to the 794118 bytes that remain.
    for (std::size_t part = 1; at < text.size(); part = part * 7 + 3) {
        const std::size_t n = std::min(part, text.size() - at);
        stream.update(std::string_view(text).substr(at, n));
        at += n;
    }
    EXPECT_EQ(vec(stream.finish()),
              unhex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

// RFC 4231 test cases 1-7; case 5 publishes only the first 16 bytes.
TEST(Hash, HmacRfc4231) {
    const auto file = load_vectors("rfc4231-hmac.json");
    int ran = 0;
    for (const auto& t : file["tests"].items()) {
        SCOPED_TRACE(t["test_case"].integer());
        const auto key = unhex(t["key_hex"].str());
        const auto data = unhex(t["data_hex"].str());
        auto h256 = vec(hmac_sha256(key, data));
        auto h512 = vec(hmac_sha512(key, data));
        // Case 5's published MACs are only 16 bytes long, so both computed MACs are cut to that
        // length before comparing.
        if (t.has("truncate_to_bytes")) {
            const auto n = static_cast<std::size_t>(t["truncate_to_bytes"].integer());
            h256.resize(n);
            h512.resize(n);
        }
        EXPECT_EQ(h256, unhex(t["hmac_sha256"].str()));
        EXPECT_EQ(h512, unhex(t["hmac_sha512"].str()));
        ++ran;
    }
    EXPECT_EQ(ran, 7);
}

// The BIP39 seeds are PBKDF2-HMAC-SHA512(mnemonic, "mnemonic" + "TREZOR", 2048, 64).
TEST(Hash, Pbkdf2HmacSha512Bip39Seeds) {
    const auto file = load_vectors("bip39-vectors.json");
    int ran = 0;
    for (const auto& v : file["english"].items()) {
        // Each english vector is an array whose second item is the mnemonic and whose third is the
        // expected seed in hex.
        const auto& mnemonic = v.items()[1].str();
        SCOPED_TRACE(mnemonic);
        const auto seed =
            pbkdf2_hmac_sha512(byte_vector(mnemonic), byte_vector("mnemonicTREZOR"), 2048, 64);
        EXPECT_EQ(vec(seed), unhex(v.items()[2].str()));
        ++ran;
    }
    EXPECT_EQ(ran, 24);
}

}  // namespace
}  // namespace ombrevale::crypto
