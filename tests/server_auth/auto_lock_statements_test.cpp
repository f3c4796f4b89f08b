/*
 * Tests the two server statements that govern the auto-lock policy. read_auto_lock_proof takes a
 * text that starts with a fixed tag line and a line feed, followed by JSON. It accepts the proof
 * only within 2048 bytes, with an integer expiry after now and at most 125000 ms ahead, and a
 * wallet id equal byte for byte to the bound server wallet. The policy statement passes two steps
 * in order: verify_auto_lock_policy_statement checks the Base64 payload, the signature by the
 * server key and the JSON. check_auto_lock_policy_statement then compares the content with the
 * expected nonce, wallet, device key and clock.
 */
#include "server_auth/auto_lock_statements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/dev_server_a.h"

namespace ombrevale::server_auth {
namespace {

// A fixed clock in milliseconds; every time in these tests is written relative to it.
constexpr std::int64_t kNow = 1767225600000;
// The server wallet that proofs and policies must name; an empty optional means no bound wallet,
// and then both checks fail.
const std::optional<std::string> kBound = std::string("0f8fad5b-d9cb-469f-a165-70867728950e");
// 64 lowercase hex characters; the nonce comparison is case-sensitive, as a policy case shows.
const std::string kNonce(64, 'e');
const std::string kDevice = "device-public-key";

// The default expiry is kNow + 60000 ms, inside the 125000 ms window.
std::string proof_text(std::string_view expires = "1767225660000",
                       std::string_view wallet = *kBound) {
    return std::string(kAutoLockProofTagLine) + "{\"expiresAt\":" + std::string(expires) +
           ",\"walletId\":\"" + std::string(wallet) + "\",\"devicePublicKey\":\"" + kDevice +
           "\",\"purpose\":\"never\"}";
}

TEST(AutoLockProof, ReadsTheTaggedTextWithItsWindowAndWallet) {
    const std::string proof = proof_text();
    // Spaces after the JSON pad the proof to 2048 bytes, the largest size accepted; they still
    // parse as whitespace.
    const std::string full = proof + std::string(2048 - proof.size(), ' ');
    // Window edges traced from kNow: 1767225725000 is kNow + 125000 and passes, one more
    // millisecond fails, and an expiry equal to now fails. expiresAt must be a plain integer
    // within signed 64 bits.
    const struct {
        std::string proof;
        bool valid;
        const char* why;
    } cases[] = {
        {proof, true, "as sent"},
        {full, true, "2048 bytes"},
        {full + " ", false, "2049 bytes"},
        {"OMBREVALE-PROFILE-NAME-PROOF-v1\n" + proof.substr(kAutoLockProofTagLine.size()), false,
         "profile-name tag line"},
        {"OMBREVALE-AUTO-LOCK-PROOF-v1", false, "tag without its line feed"},
        {std::string(kAutoLockProofTagLine) + "{\"expiresAt\":", false, "invalid JSON"},
        {proof_text("1767225725000"), true, "125000 ms ahead"},
        {proof_text("1767225725001"), false, "125001 ms ahead"},
        {proof_text("1767225600000"), false, "expires now"},
        {proof_text("1767225660000.5"), false, "fraction"},
        {proof_text("17672256600e2"), false, "exponent"},
        {proof_text("-9223372036854775809"), false, "below signed 64 bits"},
        {proof_text("1767225660000", "0F8FAD5B-D9CB-469F-A165-70867728950E"), false,
         "wallet id in other letter case"},
        {std::string(kAutoLockProofTagLine) + "{\"expiresAt\":1767225660000}", false,
         "no wallet id"},
    };
    for (const auto& c : cases) {
        const auto terms = read_auto_lock_proof(c.proof, kNow, kBound);
        // Every refusal has the same kind, so only the why text tells the failing cases apart.
        EXPECT_EQ(terms.has_value(), c.valid) << c.why;
        if (terms) {
            EXPECT_EQ(terms->device_public_key, kDevice) << c.why;
        } else {
            EXPECT_EQ(terms.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
        }
    }
    // With no bound wallet, even the proof that passed above is refused.
    EXPECT_FALSE(read_auto_lock_proof(proof, kNow, std::nullopt)) << "no bound server wallet";
}

// A policy's JSON with the given members; `extra` is appended inside the object.
std::string policy_json(std::string_view policy = "never",
                        std::string_view issued = "1767225600000",
                        std::string_view expires = "1767225630000", std::string_view nonce = kNonce,
                        std::string_view extra = "") {
    // Members come in a fixed order, and extra goes after them. Appending a member that already
    // appeared therefore repeats it, and the later value is the one checked.
    return "{\"domain\":\"OMBREVALE-AUTO-LOCK-POLICY-v1\",\"nonce\":\"" + std::string(nonce) +
           "\",\"walletId\":\"" + *kBound + "\",\"devicePublicKey\":\"" + kDevice +
           "\",\"policy\":\"" + std::string(policy) + "\",\"issuedAt\":" + std::string(issued) +
           ",\"expiresAt\":" + std::string(expires) + std::string(extra) + "}";
}

class PolicyTest : public ::testing::Test {
  protected:
    // Signs the JSON with the test server, verifies it, then checks the content. A verification
    // error is returned unchanged, so one helper covers both steps.
    Result<AutoLockPolicy> check(std::string_view json, std::int64_t now = kNow) const {
        const auto statement = verify_auto_lock_policy_statement(
            test::DevServerA::payload(json), server_.sign(json), server_.public_key());
        if (!statement) return unexpected(statement.error());
        // The expected values in order: nonce, bound wallet, device key and current time.
        return check_auto_lock_policy_statement(*statement, {kNonce, kBound, kDevice, now});
    }
    // The signing server; its public key is the one verification accepts.
    test::DevServerA server_;
};

TEST_F(PolicyTest, VerifiesTheSignatureAndEncodings) {
    const std::string json = policy_json();
    // 3072 bytes of JSON encode to 3072 / 3 * 4 = 4096 Base64 characters, the largest payload
    // accepted; 4 more characters make 4100 and are refused.
    const std::string padded = json + std::string(3072 - json.size(), ' ');  // 4096 characters
    const auto key_b = test::dev_key_pair(testing::kDevServerSeedBHex);
    // These cases fail at verification, before any content check. They cover a signature by
    // another key or over other bytes, a signature of 129 characters, a line feed in the payload,
    // a fractional issuedAt, a missing expiresAt and unparsable JSON.
    const struct {
        std::string payload;
        std::string signature;
        bool valid;
        const char* why;
    } cases[] = {
        {test::DevServerA::payload(json), server_.sign(json), true, "as signed"},
        {test::DevServerA::payload(padded), server_.sign(padded), true, "4096 characters"},
        {test::DevServerA::payload(padded) + "AAAA", server_.sign(padded), false,
         "4100 characters"},
        {test::DevServerA::payload(json),
         encoding::base64_encode(key_b.sign(test::text_bytes(json))), false, "signed by key B"},
        {test::DevServerA::payload(json),
         server_.sign(json) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA0", false,
         "signature of 129 characters"},
        {test::DevServerA::payload(json) + "\n", server_.sign(json), false,
         "payload with a line feed"},
        {test::DevServerA::payload(json), server_.sign(json + " "), false,
         "signature over other bytes"},
        {test::DevServerA::payload("{\"issuedAt\":1.0,\"expiresAt\":30001}"),
         server_.sign("{\"issuedAt\":1.0,\"expiresAt\":30001}"), false, "issuedAt with fraction"},
        {test::DevServerA::payload("{\"issuedAt\":1}"), server_.sign("{\"issuedAt\":1}"), false,
         "no expiresAt"},
        {test::DevServerA::payload("{\"issuedAt\":1,"), server_.sign("{\"issuedAt\":1,"), false,
         "invalid JSON"},
    };
    for (const auto& c : cases) {
        const auto statement =
            verify_auto_lock_policy_statement(c.payload, c.signature, server_.public_key());
        EXPECT_EQ(statement.has_value(), c.valid) << c.why;
        if (!statement) {
            EXPECT_EQ(statement.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
        }
    }
}

TEST_F(PolicyTest, ChecksTheContentAgainstTheCore) {
    // Times traced against kNow: the expiry must be after now (kNow + 1 ms passes, kNow fails),
    // and issuedAt may be at most 2000 ms ahead. expiresAt minus issuedAt must be exactly 30000
    // ms, so 29999 and 30001 fail. The extreme pair, whose difference overflows 64 bits, is
    // refused as well.
    const struct {
        std::string json;
        std::optional<AutoLockPolicy> expected;
        const char* why;
    } cases[] = {
        {policy_json("never"), AutoLockPolicy::Never, "never"},
        {policy_json("15m"), AutoLockPolicy::Minutes15, "15m"},
        {policy_json("30m"), AutoLockPolicy::Minutes30, "30m"},
        {policy_json("1h"), AutoLockPolicy::Hour1, "1h"},
        {policy_json("NEVER"), std::nullopt, "never in capitals"},
        {policy_json("2h"), std::nullopt, "a duration not in the list"},
        {policy_json("never", "1767225570001", "1767225600001"), AutoLockPolicy::Never,
         "expires one millisecond from now"},
        {policy_json("never", "1767225570000", "1767225600000"), std::nullopt, "expires now"},
        {policy_json("never", "1767225602000", "1767225632000"), AutoLockPolicy::Never,
         "issued 2000 ms ahead"},
        {policy_json("never", "1767225602001", "1767225632001"), std::nullopt,
         "issued 2001 ms ahead"},
        {policy_json("never", "1767225600000", "1767225629999"), std::nullopt, "lifetime 29999"},
        {policy_json("never", "1767225600000", "1767225630001"), std::nullopt, "lifetime 30001"},
        {policy_json("never", "-9223372036854775808", "9223372036854775807"), std::nullopt,
         "overflowing lifetime"},
        {policy_json("never", "1767225600000", "1767225630000", std::string(64, 'f')), std::nullopt,
         "another nonce"},
        {policy_json("never", "1767225600000", "1767225630000", std::string(64, 'E')), std::nullopt,
         "nonce in capitals"},
        {policy_json("never", "1767225600000", "1767225630000", kNonce,
                     ",\"domain\":\"OMBREVALE-AUTO-LOCK-POLICY-v2\""),
         std::nullopt, "another domain (the last member counts)"},
        {policy_json("never", "1767225600000", "1767225630000", kNonce, ",\"walletId\":\"other\""),
         std::nullopt, "another server wallet"},
        {policy_json("never", "1767225600000", "1767225630000", kNonce,
                     ",\"devicePublicKey\":\"other\""),
         std::nullopt, "another device key"},
        {policy_json("never", "1767225600000", "1767225630000", kNonce, ",\"policy\":null"),
         std::nullopt, "policy not a string"},
        {policy_json("15m", "1767225600000", "1767225630000", kNonce, ",\"note\":\"x\""),
         AutoLockPolicy::Minutes15, "other members ignored"},
    };
    // Unknown members such as note are ignored, while a repeated known member replaces the earlier
    // one before the comparison.
    for (const auto& c : cases) {
        const auto policy = check(c.json);
        if (c.expected) {
            ASSERT_TRUE(policy) << c.why;
            EXPECT_EQ(*policy, *c.expected) << c.why;
        } else {
            ASSERT_FALSE(policy) << c.why;
            EXPECT_EQ(policy.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
        }
    }

    const std::string json = policy_json();
    const auto statement = verify_auto_lock_policy_statement(
        test::DevServerA::payload(json), server_.sign(json), server_.public_key());
    ASSERT_TRUE(statement);
    // Verification needs no bound wallet, but the content check refuses without one.
    EXPECT_FALSE(
        check_auto_lock_policy_statement(*statement, {kNonce, std::nullopt, kDevice, kNow}))
        << "no bound server wallet";
}

}  // namespace
}  // namespace ombrevale::server_auth
