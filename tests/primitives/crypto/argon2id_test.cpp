#include "primitives/crypto/argon2id.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "primitives/encoding/base64.h"
#include "support/vectors.h"

namespace ombrevale::crypto {
namespace {

using testing::byte_vector;
using testing::load_vectors;
using testing::unhex;

// The published known answers use 8-byte salts (and one uses two lanes),
// which the 16-byte, one-lane interface cannot take. So they are checked in
// two links: libsodium's verifier of the encoded form reproduces each
// published answer; then the wrapper, at the same memory and passes with a
// 16-byte salt, produces an output that the same verifier accepts, which pins
// the wrapper's parameter mapping (KiB to bytes, passes, algorithm).
//
// The RFC 9106 section 5.3 vector (four lanes, secret key and associated
// data) is not run: libsodium supports neither.

std::string b64_unpadded(std::span<const std::uint8_t> bytes) {
    std::string text = encoding::base64_encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string encoded(const Argon2Params& p, std::span<const std::uint8_t> salt,
                    std::span<const std::uint8_t> tag) {
    return "$argon2id$v=19$m=" + std::to_string(p.memory_kib) +
           ",t=" + std::to_string(p.iterations) + ",p=" + std::to_string(p.parallelism) + "$" +
           b64_unpadded(salt) + "$" + b64_unpadded(tag);
}

bool sodium_accepts(const std::string& encoded_hash, const std::string& password) {
    return crypto_pwhash_argon2id_str_verify(encoded_hash.c_str(), password.data(),
                                             password.size()) == 0;
}

TEST(Argon2id, PublishedAnswersAndTheWrapperAgreeWithLibsodium) {
    ASSERT_GE(sodium_init(), 0);
    const auto file = load_vectors("argon2id-vectors.json");
    const auto& answers = file["reference_known_answers"].items();
    // The primary answer opens the list of known answers.
    ASSERT_EQ(answers.at(0)["encoded"].str(), file["reference_primary"]["encoded"].str());
    int wrapper_runs = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& v = answers[i];
        SCOPED_TRACE(v["encoded"].str());
        const std::string password = v["password"].str();
        const Argon2Params params{static_cast<std::uint32_t>(v["m_cost_kib"].integer()),
                                  static_cast<std::uint32_t>(v["t_cost"].integer()),
                                  static_cast<std::uint32_t>(v["parallelism"].integer())};
        const auto tag = unhex(v["hash_hex"].str());
        ASSERT_EQ(encoded(params, byte_vector(v["salt"].str()), tag), v["encoded"].str());
        EXPECT_TRUE(sodium_accepts(v["encoded"].str(), password));

        if (params.parallelism != 1) {
            EXPECT_FALSE(
                argon2id(byte_vector(password), byte_vector("somesaltsomesalt"), params, 32));
            continue;
        }
        // The second link, kept to the primary answer and the small-memory one
        // for speed, is enough to pin the mapping.
        if (i != 0 && params.memory_kib != 256) continue;
        const auto salt = byte_vector(v["salt"].str() + v["salt"].str());  // 16 bytes
        const auto out = argon2id(byte_vector(password), salt, params, 32);
        ASSERT_TRUE(out.has_value());
        EXPECT_TRUE(sodium_accepts(encoded(params, salt, *out), password));
        ++wrapper_runs;
    }
    EXPECT_EQ(wrapper_runs, 2);
}

TEST(Argon2id, RefusesWhatLibsodiumCannotComputeFaithfully) {
    const auto password = byte_vector("password");
    const auto salt = byte_vector("0123456789abcdef");
    const Argon2Params ok{256, 2, 1};
    ASSERT_TRUE(argon2id(password, salt, ok, 32).has_value());
    EXPECT_TRUE(argon2id(password, salt, ok, 16).has_value());

    EXPECT_FALSE(argon2id(password, salt, {256, 2, 2}, 32)) << "two lanes";
    EXPECT_FALSE(argon2id(password, salt, {256, 2, 0}, 32)) << "no lanes";
    EXPECT_FALSE(argon2id(password, byte_vector("somesalt"), ok, 32)) << "8-byte salt";
    EXPECT_FALSE(argon2id(password, byte_vector("0123456789abcdefg"), ok, 32)) << "17-byte salt";
    EXPECT_FALSE(argon2id(password, salt, ok, 15)) << "short output";
    EXPECT_FALSE(argon2id(password, salt, {256, 0, 1}, 32)) << "no passes";
    EXPECT_FALSE(argon2id(password, salt, {7, 2, 1}, 32)) << "below 8 KiB";
}

TEST(Argon2id, EmptyPasswordIsAnInput) {
    const auto salt = byte_vector("0123456789abcdef");
    const auto out = argon2id({}, salt, {256, 1, 1}, 32);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(sodium_accepts(encoded({256, 1, 1}, salt, *out), ""));
}

}  // namespace
}  // namespace ombrevale::crypto
