/*
 * Tests for reading a signed profile-name grant and for checking its time window. The fixture
 * signs raw JSON text with development server key A, Base64-encodes both the text and the
 * signature, and passes them with key A's public key to verify_profile_name_grant. A grant arrives
 * either as an object with nine named members or as an array of the same nine values in a fixed
 * order. Table-driven cases then change one thing at a time: the content rules, the Base64 and
 * size limits, the public key, a small-order key, and the clock edges of
 * profile_name_grant_in_time.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "primitives/bytes.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/profile_name.h"
#include "support/dev_keys.h"

namespace ombrevale::server_auth {
namespace {

// Times are milliseconds, so the valid lifetime of 15000 used below is 15 seconds after this issue
// time.
constexpr std::int64_t kIssued = 1700000000000;
// 8 plus 56 characters gives the 64 lowercase hex digits a proofHash must have.
const std::string kProofHash = "5f0c6a8e" + std::string(56, 'b');
const std::string kCommitment = "c22dc50547c3cef6f27874c1afd415622783a7b2246a4399b2d8f47c97754634";

// The wallet service's side: signs with the development server key A.
class GrantFixture : public ::testing::Test {
  protected:
    // The decoded seed is dereferenced directly, so the seed string must be valid hex.
    static crypto::Ed25519KeyPair key_pair(std::string_view seed_hex) {
        return crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(seed_hex));
    }
    const crypto::Ed25519KeyPair server_a_ = key_pair(testing::kDevServerSeedAHex);

    // The signature covers the exact JSON bytes, not their Base64 form, so any re-encoding of the
    // same members breaks it.
    std::string sign(std::string_view json, const crypto::Ed25519KeyPair& key) const {
        return encoding::base64_encode(key.sign(bytes_of(json)));
    }
    std::string sign(std::string_view json) const { return sign(json, server_a_); }
    static std::string payload(std::string_view json) {
        return encoding::base64_encode(bytes_of(json));
    }
    // Payload and signature always come from the same text here, so a failure can only come from
    // the content rules.
    Result<ProfileNameGrant> verify(std::string_view json) const {
        return verify_profile_name_grant(payload(json), sign(json), server_a_.public_key());
    }
};

// A grant's JSON object with the given member values, written as the service writes it.
std::string grant_json(std::string_view factor = "none", bool mfa = false,
                       std::string_view issued = "1700000000000",
                       std::string_view expires = "1700000015000",
                       std::string_view proof_hash = kProofHash,
                       std::string_view commitment = kCommitment,
                       std::string_view domain = "OMBREVALE-PROFILE-NAME-GRANT-v1") {
    // Members are written in the same order as the array form. Numeric arguments are pasted in
    // raw, so callers can pass quoted strings, null, fractions or exponents to test the integer
    // rules.
    return std::string("{\"domain\":\"") + std::string(domain) +
           "\",\"walletId\":\"srv-wallet-7\",\"devicePublicKey\":\"device-key-7\",\"proofHash\":"
           "\"" +
           std::string(proof_hash) + "\",\"nameCommitment\":\"" + std::string(commitment) +
           "\",\"issuedAt\":" + std::string(issued) + ",\"expiresAt\":" + std::string(expires) +
           ",\"factor\":\"" + std::string(factor) +
           "\",\"mfaRequired\":" + (mfa ? "true" : "false") + "}";
}

// Holds the same values as the default grant_json(), given by position instead of by name;
// ReadsAValidGrant expects both forms to yield one identical struct.
const std::string kArrayGrant =
    "[\"OMBREVALE-PROFILE-NAME-GRANT-v1\",\"srv-wallet-7\",\"device-key-7\",\"" + kProofHash +
    "\",\"" + kCommitment + "\",1700000000000,1700000015000,\"none\",false]";

TEST_F(GrantFixture, ReadsAValidGrant) {
    // Initializers follow the member order: domain, walletId, devicePublicKey, proofHash,
    // nameCommitment, issuedAt, expiresAt, factor, mfaRequired.
    const ProfileNameGrant expected{"OMBREVALE-PROFILE-NAME-GRANT-v1",
                                    "srv-wallet-7",
                                    "device-key-7",
                                    kProofHash,
                                    kCommitment,
                                    kIssued,
                                    kIssued + 15000,
                                    "none",
                                    false};
    const auto grant = verify(grant_json());
    ASSERT_TRUE(grant);
    EXPECT_EQ(*grant, expected);

    const auto from_array = verify(kArrayGrant);
    ASSERT_TRUE(from_array);
    EXPECT_EQ(*from_array, expected);
}

TEST_F(GrantFixture, ChecksTheContent) {
    // Valid even though every member is out of order and backup is paired with true, which shows
    // object members are matched by name.
    const std::string reordered =
        "{\"mfaRequired\":true,\"factor\":\"backup\",\"expiresAt\":1700000015000,"
        "\"issuedAt\":1700000000000,\"nameCommitment\":\"" +
        kCommitment + "\",\"proofHash\":\"" + kProofHash +
        "\",\"devicePublicKey\":\"d\",\"walletId\":\"w\",\"domain\":"
        "\"OMBREVALE-PROFILE-NAME-GRANT-v1\"}";
    // issuedAt 1 and expiresAt 15001 would pass alone, so only the missing factor makes this case
    // fail.
    const std::string no_factor =
        "{\"domain\":\"OMBREVALE-PROFILE-NAME-GRANT-v1\",\"walletId\":\"w\",\"devicePublicKey\":"
        "\"d\",\"proofHash\":\"" +
        kProofHash + "\",\"nameCommitment\":\"" + kCommitment +
        "\",\"issuedAt\":1,\"expiresAt\":15001,\"mfaRequired\":false}";
    std::string with_extra = grant_json();
    // Inserted before the closing brace, keeping the object well formed.
    with_extra.insert(with_extra.size() - 1, ",\"note\":\"x\"");
    std::string repeated = grant_json();
    repeated.insert(repeated.size() - 1, ",\"factor\":\"none\"");
    std::string null_hash = grant_json();
    // The length includes the two quotes, so the whole string value, quotes and all, becomes a
    // bare null.
    null_hash.replace(null_hash.find("\"" + kProofHash + "\""), kProofHash.size() + 2, "null");
    std::string upper_hash = kProofHash;
    for (auto& c : upper_hash) c = static_cast<char>(std::toupper(c));
    std::string eight = kArrayGrant;
    // Removes the last array element, mfaRequired, leaving eight values.
    eight.replace(eight.rfind(",false]"), 7, "]");
    std::string ten = kArrayGrant;
    // Replaces the closing bracket with another element, giving ten values.
    ten.replace(ten.size() - 1, 1, ",false]");
    const std::string i64_max = "9223372036854775807";

    // The rules these cases pin down: "none" needs mfaRequired false, while "totp" and "backup"
    // need true. expiresAt minus issuedAt must be exactly 15000, and issuedAt must be at least 1.
    // Times must be plain JSON integers that fit in 64 bits. Both hashes must be 64 lowercase hex
    // digits. The domain is matched case-sensitively. An object needs exactly the nine members,
    // once each, with nothing after it. For example, 1 and 15001 pass, while 0 and 15000 fail.
    const struct {
        std::string json;
        bool valid;
        const char* why;
    } cases[] = {
        {grant_json(), true, "plain grant"},
        {grant_json("totp", true), true, "totp with a second factor"},
        {grant_json("backup", true), true, "backup with a second factor"},
        {grant_json("none", false, "1", "15001"), true, "earliest issue time"},
        {reordered, true, "members in another order"},
        {" \n" + grant_json() + "\t\r\n ", true, "whitespace around the object"},
        {grant_json("totp", false), false, "totp without a second factor"},
        {grant_json("backup", false), false, "backup without a second factor"},
        {grant_json("none", true), false, "none with a second factor"},
        {grant_json("TOTP", true), false, "factor in capitals"},
        {grant_json("sms", true), false, "unknown factor"},
        {grant_json("", false), false, "empty factor"},
        {grant_json("none", false, "0", "15000"), false, "issuedAt 0"},
        {grant_json("none", false, "-1", "14999"), false, "negative issuedAt"},
        {grant_json("none", false, "1700000000000", "1700000014999"), false, "lifetime 14999"},
        {grant_json("none", false, "1700000000000", "1700000015001"), false, "lifetime 15001"},
        {grant_json("none", false, "1", "-9223372036854775808"), false, "overflowing lifetime"},
        {grant_json("none", false, i64_max, i64_max), false, "lifetime 0 at the maximum"},
        {grant_json("none", false, "1700000000000", "9223372036854775808"), false,
         "integer beyond 64 bits"},
        {grant_json("none", false, "1700000000000.0", "1700000015000"), false, "fraction"},
        {grant_json("none", false, "17e11", "1700000015000"), false, "exponent"},
        {grant_json("none", false, "\"1700000000000\"", "1700000015000"), false,
         "issuedAt as a string"},
        {grant_json("none", false, "null", "1700000015000"), false, "null issuedAt"},
        {grant_json("none", false, "1700000000000", "1700000015000", upper_hash), false,
         "proofHash in capitals"},
        {grant_json("none", false, "1700000000000", "1700000015000", kProofHash.substr(1)), false,
         "proofHash of 63 digits"},
        {grant_json("none", false, "1700000000000", "1700000015000", kProofHash, kCommitment + "0"),
         false, "nameCommitment of 65 digits"},
        {grant_json("none", false, "1700000000000", "1700000015000", kProofHash,
                    "g" + kCommitment.substr(1)),
         false, "nameCommitment not hex"},
        {grant_json("none", false, "1700000000000", "1700000015000", kProofHash, kCommitment,
                    "OMBREVALE-PROFILE-NAME-GRANT-v2"),
         false, "other domain"},
        {grant_json("none", false, "1700000000000", "1700000015000", kProofHash, kCommitment,
                    "ombrevale-profile-name-grant-v1"),
         false, "domain in lower case"},
        {with_extra, false, "extra member"},
        {no_factor, false, "missing member"},
        {repeated, false, "repeated member"},
        {null_hash, false, "null string"},
        {eight, false, "array of eight"},
        {ten, false, "array of ten"},
        {"[]", false, "empty array"},
        {"{}", false, "empty object"},
        {"\"grant\"", false, "a string"},
        {"", false, "empty payload"},
        {grant_json() + "{}", false, "trailing value"},
        {grant_json().substr(1), false, "not JSON"},
    };
    // The "overflowing lifetime" case needs a checked subtraction: 9223372036854775808 minus 1
    // does not fit in 64 bits, and it must be refused rather than wrap.
    for (const auto& c : cases) {
        const auto grant = verify(c.json);
        EXPECT_EQ(grant.has_value(), c.valid) << c.why;
        // The error kind is compared only when a case was expected to fail and did. A case
        // accepted by mistake is reported once by the line above, and its error is never read.
        if (!c.valid && !grant) {
            EXPECT_EQ(grant.error(), SecurityError(ErrorKind::InvalidSigningRequest)) << c.why;
        }
    }
}

TEST_F(GrantFixture, ChecksTheSignatureAndEncodings) {
    const std::string json = grant_json();
    const std::string good_payload = payload(json);
    const std::string good_signature = sign(json);
    const auto other_key = key_pair(testing::kDevServerSeedBHex);
    // The replaced length of 35 is exactly `"factor":"none","mfaRequired":false`; swapping the two
    // members keeps the content valid, as the next assertion shows.
    std::string reordered = json;  // the same members re-encoded after signing
    reordered.replace(reordered.find("\"factor\":\"none\",\"mfaRequired\":false"), 35,
                      "\"mfaRequired\":false,\"factor\":\"none\"");
    ASSERT_TRUE(verify(reordered));
    // Ed25519 signatures are 64 bytes, so these are one byte short and one byte long.
    std::vector<std::uint8_t> short_sig(63, 7), long_sig(65, 7);
    // 4096 Base64 characters: the object padded with spaces to 3072 bytes.
    const std::string padded = json + std::string(3072 - json.size(), ' ');

    // The limit is 4096 Base64 characters, which is 3072 bytes. One more byte encodes to
    // ceil(3073/3)*4 = 4100 characters, and is refused. Appending "A" gives 4097 characters, and
    // is refused too. A 64-byte signature is 88 characters ending in "==". Cutting it to 86
    // characters drops that padding, and 129 characters is too long. Both fields must be padded
    // Base64 with no whitespace.
    const struct {
        std::string payload;
        std::string signature;
        bool valid;
        const char* why;
    } cases[] = {
        {good_payload, good_signature, true, "as signed"},
        {payload(padded), sign(padded), true, "payload of 4096 characters"},
        {payload(padded + " "), sign(padded + " "), false, "payload of 4100 characters"},
        {payload(padded) + "A", sign(padded), false, "payload of 4097 characters"},
        {good_payload, sign(json, other_key), false, "signed by another key"},
        {payload(reordered), good_signature, false, "re-encoded after signing"},
        {payload(json + " "), good_signature, false, "a byte added after signing"},
        {good_payload, encoding::base64_encode(short_sig), false, "signature of 63 bytes"},
        {good_payload, encoding::base64_encode(long_sig), false, "signature of 65 bytes"},
        {good_payload, good_signature.substr(0, 86), false, "signature without its padding"},
        {good_payload, good_signature + "\n", false, "signature with a line feed"},
        {good_payload, std::string(129, 'A'), false, "signature of 129 characters"},
        {good_payload.substr(0, good_payload.find('=')), good_signature, false,
         "payload without its padding"},
        {" " + good_payload, good_signature, false, "payload with a space"},
        {"", good_signature, false, "empty payload"},
        {good_payload, "", false, "empty signature"},
    };
    for (const auto& c : cases) {
        const auto grant =
            verify_profile_name_grant(c.payload, c.signature, server_a_.public_key());
        // Signature-only cases reuse a valid payload, so their rejection comes from the signature
        // check or its decoding.
        EXPECT_EQ(grant.has_value(), c.valid) << c.why;
        if (!c.valid && !grant) {
            EXPECT_EQ(grant.error(), SecurityError(ErrorKind::InvalidSigningRequest)) << c.why;
        }
    }
}

TEST_F(GrantFixture, RefusesKeysThatAreNotServerKeyA) {
    const std::string json = grant_json();
    const auto key_a = server_a_.public_key();
    // 31 bytes; the copy after it grows to 33, one either side of the 32 a key must have.
    std::vector<std::uint8_t> short_key(key_a.begin(), key_a.end() - 1);
    std::vector<std::uint8_t> long_key(key_a.begin(), key_a.end());
    long_key.push_back(0);
    // y = 2 is not the y coordinate of any curve point.
    std::vector<std::uint8_t> off_curve(32, 0);
    // Ed25519 stores y little-endian, so setting only the first byte makes y equal 2.
    off_curve[0] = 2;
    for (const auto& key : {short_key, long_key, off_curve, std::vector<std::uint8_t>{}}) {
        // Each key is tried with a signature that is valid under key A, so any acceptance would
        // mean the wrong key was used.
        EXPECT_FALSE(verify_profile_name_grant(payload(json), sign(json), key)) << key.size();
    }
}

// The identity point as key with R = identity and S = 0 "verifies" any message
// under the plain check; the strict check must refuse it.
TEST_F(GrantFixture, RefusesASmallOrderKeyAndSignature) {
    std::vector<std::uint8_t> key(32, 0), signature(64, 0);
    // Byte 0 set to 1 with all else zero encodes y = 1, the identity point. The signature uses the
    // same encoding for R and leaves S all zero.
    key[0] = 1;
    signature[0] = 1;
    const std::string json = grant_json();
    // This confirms the plain check accepts the pair, so the refusal on the next line comes from
    // the strict check alone.
    EXPECT_TRUE(crypto::ed25519_verify_plain(key, bytes_of(json), signature));
    EXPECT_FALSE(verify_profile_name_grant(payload(json), encoding::base64_encode(signature), key));
}

// A grant is in time when now + 2000 reaches issuedAt and now is still before expiresAt. With
// kIssued, a now of kIssued - 2000 passes and kIssued + 15000 fails.
TEST(ProfileNameGrantTime, AppliesTheClockRulesAtTheirEdges) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    ProfileNameGrant grant;
    grant.issuedAt = kIssued;
    grant.expiresAt = kIssued + 15000;
    const struct {
        std::int64_t now;
        bool in_time;
    } cases[] = {
        {kIssued - 2001, false},  // issued more than 2 s ahead of the local clock
        {kIssued - 2000, true},
        {kIssued, true},
        {kIssued + 14999, true},
        {kIssued + 15000, false},  // expiry reached
        {0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profile_name_grant_in_time(grant, c.now), c.in_time) << c.now;
    }

    // now + 2000 saturates instead of overflowing.
    ProfileNameGrant late;
    late.issuedAt = kMax - 15000;
    late.expiresAt = kMax;
    EXPECT_TRUE(profile_name_grant_in_time(late, kMax - 1));
    EXPECT_FALSE(profile_name_grant_in_time(late, kMax));
    EXPECT_TRUE(profile_name_grant_in_time(late, kMax - 17000));
    EXPECT_FALSE(profile_name_grant_in_time(late, kMax - 17001));
}

}  // namespace
}  // namespace ombrevale::server_auth
