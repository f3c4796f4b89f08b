#include "primitives/crypto/aes_gcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/openssl_faults.h"
#include "support/vectors.h"

namespace ombrevale::crypto {
namespace {

using testing::load_vectors;
using testing::unhex;

template <class Bytes>
std::vector<std::uint8_t> vec(const Bytes& b) {
    return {b.begin(), b.end()};
}

// Wycheproof AES-GCM: every test with a 256-bit key, 96-bit nonce and 128-bit
// tag. Valid ones must seal to exactly ct || tag and open back; invalid ones
// (altered tags, ciphertexts, nonces) must not open.
TEST(AesGcm, Wycheproof) {
    const auto file = load_vectors("wycheproof-aes-gcm.json");
    int valid = 0;
    int invalid = 0;
    for (const auto& group : file["testGroups"].items()) {
        if (group["keySize"].integer() != 256 || group["ivSize"].integer() != 96 ||
            group["tagSize"].integer() != 128)
            continue;
        for (const auto& t : group["tests"].items()) {
            SCOPED_TRACE(t["tcId"].integer());
            const auto key = unhex(t["key"].str());
            const auto iv = unhex(t["iv"].str());
            const auto aad = unhex(t["aad"].str());
            const auto msg = unhex(t["msg"].str());
            auto sealed = unhex(t["ct"].str());
            const auto tag = unhex(t["tag"].str());
            sealed.insert(sealed.end(), tag.begin(), tag.end());
            const auto opened = aes256_gcm_open(key, iv, sealed, aad);
            if (t["result"].str() == "valid") {
                EXPECT_EQ(aes256_gcm_seal(key, iv, msg, aad).value(), sealed);
                ASSERT_TRUE(opened.has_value());
                EXPECT_EQ(vec(*opened), msg);
                ++valid;
            } else {
                ASSERT_EQ(t["result"].str(), "invalid");
                ASSERT_FALSE(opened.has_value());
                EXPECT_EQ(opened.error(), GcmError::NotAuthentic);
                ++invalid;
            }
        }
    }
    EXPECT_GE(valid, 20);
    EXPECT_GE(invalid, 20);
}

class AesGcmSealed : public ::testing::Test {
  protected:
    const std::vector<std::uint8_t> key_ = std::vector<std::uint8_t>(32, 0x42);
    const std::vector<std::uint8_t> nonce_ = std::vector<std::uint8_t>(12, 0x24);
    const std::vector<std::uint8_t> aad_ = testing::byte_vector("OMBREVALE-TEST-v1");
    const std::vector<std::uint8_t> plain_ = testing::byte_vector("a wallet entry");
    const std::vector<std::uint8_t> sealed_ = aes256_gcm_seal(key_, nonce_, plain_, aad_).value();
};

TEST_F(AesGcmSealed, OpensOnlyWithTheSameAssociatedData) {
    ASSERT_EQ(sealed_.size(), plain_.size() + kGcmTagSize);
    ASSERT_TRUE(aes256_gcm_open(key_, nonce_, sealed_, aad_).has_value());
    EXPECT_FALSE(aes256_gcm_open(key_, nonce_, sealed_, testing::byte_vector("OMBREVALE-TEST-v2")));
    EXPECT_FALSE(aes256_gcm_open(key_, nonce_, sealed_, {}));
}

TEST_F(AesGcmSealed, InputShorterThanTheTagIsRefused) {
    for (std::size_t n : {0, 1, 15}) {
        SCOPED_TRACE(n);
        const auto opened = aes256_gcm_open(key_, nonce_, std::span(sealed_).first(n), aad_);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), GcmError::NotAuthentic);
    }
    // The tag alone is a valid sealing of the empty text.
    const auto empty = aes256_gcm_seal(key_, nonce_, {}, aad_);
    ASSERT_EQ(empty.value().size(), kGcmTagSize);
    const auto opened = aes256_gcm_open(key_, nonce_, *empty, aad_);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->empty());
}

TEST_F(AesGcmSealed, WrongKeyOrNonceSizeIsACallerBug) {
    EXPECT_DEATH((void)aes256_gcm_seal(std::span(key_).first(16), nonce_, plain_, aad_), "");
    EXPECT_DEATH((void)aes256_gcm_open(key_, std::span(nonce_).first(8), sealed_, aad_), "");
}

int failed(const char* what) {
    std::fputs(what, stderr);
    return 1;
}

// Seals and opens with OpenSSL's allocations failing from the first, the
// second, ... onward, until both calls get all they need: every step of
// setting up and running the cipher fails in turn. Each call must then answer
// CipherFailure (never NotAuthentic, which would read as a wrong key) or its
// normal result. 0 when every answer was right.
int cipher_without_memory() {
    if (!test::route_openssl_allocations()) return failed("OpenSSL allocated before the test");
    const std::vector<std::uint8_t> key(32, 0x42);
    const std::vector<std::uint8_t> nonce(12, 0x24);
    const std::vector<std::uint8_t> aad = testing::byte_vector("OMBREVALE-TEST-v1");
    const std::vector<std::uint8_t> plain = testing::byte_vector("a wallet entry");
    // OpenSSL's one-time start-up needs memory of its own; a failure there
    // would break every later call in the process, whatever this code does.
    const auto reference = aes256_gcm_seal(key, nonce, plain, aad);
    if (!reference) return failed("seal before the faults");

    bool both_worked = false;
    for (long allowed = 0; allowed < 256 && !both_worked; ++allowed) {
        const test::OpenSslAllocationsFail short_of_memory(allowed);
        const auto sealed = aes256_gcm_seal(key, nonce, plain, aad);
        if (!sealed && sealed.error() != GcmError::CipherFailure) return failed("seal error");
        if (sealed && *sealed != *reference) return failed("sealed text");
        const auto opened = aes256_gcm_open(key, nonce, *reference, aad);
        if (!opened && opened.error() != GcmError::CipherFailure) return failed("open error");
        if (opened && !std::equal(opened->begin(), opened->end(), plain.begin(), plain.end()))
            return failed("opened text");
        if (allowed == 0 && (sealed || opened)) return failed("worked without memory");
        both_worked = sealed && opened;
    }
    if (!both_worked) return failed("never had memory enough");

    // Too short for a tag: refused before any cipher is set up.
    const test::OpenSslAllocationsFail no_memory;
    const auto cut = aes256_gcm_open(key, nonce, std::span(*reference).first(15), aad);
    if (cut || cut.error() != GcmError::NotAuthentic) return failed("short open");
    return 0;
}

TEST(AesGcmFaults, ACipherThatCannotBeSetUpIsAnErrorNotAnAbort) {
    const test::FreshProcessDeathTests fresh_process;
    EXPECT_EXIT(std::exit(cipher_without_memory()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ombrevale::crypto
