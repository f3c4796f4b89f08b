/*
 * Tests the profile-name proof path. The service key signs a text made of the tag line and a JSON
 * object. verify_profile_name_challenge checks that signature over the whole text and parses it,
 * and check_profile_name_proof then checks expiry, bound wallet and name commitment on the parsed
 * value. Separately, profile_name_signed_text joins a proof and a nonce into the text that
 * profile_name_proof_hash digests. The cases set the size limit, the Base64 and key rules, and the
 * exact window of accepted expiries around a constant now.
 */
#include "server_auth/profile_name_proof.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "server_auth/statement_terms.h"
#include "support/dev_server_a.h"

namespace ombrevale::server_auth {
namespace {

// Now in milliseconds. Expiries in the cases read as offsets from it: the default 1767225660000
// lies 60000 ms ahead.
constexpr std::int64_t kNow = 1767225600000;
const std::string kCommitment(64, 'c');
const std::optional<std::string> kBound = std::string("0f8fad5b-d9cb-469f-a165-70867728950e");

// The expiry is pasted in unquoted, so a case can put a fraction, an exponent or a string there.
// The extra member is in every valid case too, so unknown members are not refused.
std::string proof_text(std::string_view expires = "1767225660000",
                       std::string_view wallet = *kBound,
                       std::string_view commitment = kCommitment) {
    return std::string(kProfileNameProofTagLine) + "{\"expiresAt\":" + std::string(expires) +
           ",\"walletId\":\"" + std::string(wallet) + "\",\"nameCommitment\":\"" +
           std::string(commitment) + "\",\"devicePublicKey\":\"dev-key\",\"extra\":[1]}";
}

// Fixture owning dev server A, whose sign and public_key give the signature and key that proofs
// are checked against.
class ChallengeTest : public ::testing::Test {
  protected:
    Result<json::Value> verify(std::string_view proof) const {
        return verify_profile_name_challenge(proof, server_.sign(proof), server_.public_key());
    }
    test::DevServerA server_;
};

TEST_F(ChallengeTest, AcceptsOnlyTheServiceSignatureOverTheWholeTaggedText) {
    const std::string proof = proof_text();
    // Exactly 2048 bytes: JSON whitespace after the object.
    const std::string full = proof + std::string(2048 - proof.size(), ' ');
    const auto key_b = test::dev_key_pair(testing::kDevServerSeedBHex);
    const std::string signed_by_b = encoding::base64_encode(key_b.sign(test::text_bytes(proof)));
    // A 64-byte signature is 88 Base64 characters, so 41 more make 129.
    std::string sig_129 = server_.sign(proof);
    sig_129.insert(0, 41, 'A');
    std::string noncanonical = server_.sign(proof);
    noncanonical[85] += 1;  // sets a surplus bit of the last group: A Q g w become B R h x
    const std::string tagless = proof.substr(kProfileNameProofTagLine.size());
    // Same body under another proof kind's tag line, which must not pass as a profile-name proof.
    const std::string auto_lock_tag = "OMBREVALE-AUTO-LOCK-PROOF-v1\n" + tagless;
    const std::string no_line_feed = "OMBREVALE-PROFILE-NAME-PROOF-v1" + tagless;

    const struct {
        std::string proof;
        std::optional<std::string> signature;  // default: key A over the proof
        bool valid;
        const char* why;
    } cases[] = {
        {proof, std::nullopt, true, "as signed"},
        {full, std::nullopt, true, "2048 bytes"},
        {full + " ", std::nullopt, false, "2049 bytes"},
        {proof, signed_by_b, false, "signed by key B"},
        {proof, sig_129, false, "signature of 129 characters"},
        {proof, noncanonical, false, "signature not canonical Base64"},
        {proof, encoding::base64_encode(std::vector<std::uint8_t>(63, 1)), false,
         "signature of 63 bytes"},
        {proof + " ", server_.sign(proof), false, "text changed after signing"},
        {tagless, std::nullopt, false, "no tag line"},
        {auto_lock_tag, std::nullopt, false, "auto-lock tag line"},
        {no_line_feed, std::nullopt, false, "tag without its line feed"},
        {std::string(kProfileNameProofTagLine) + "{", std::nullopt, false, "invalid JSON"},
        {std::string(kProfileNameProofTagLine), std::nullopt, false, "nothing after the tag"},
    };
    for (const auto& c : cases) {
        const auto value = verify_profile_name_challenge(
            c.proof, c.signature.value_or(server_.sign(c.proof)), server_.public_key());
        EXPECT_EQ(value.has_value(), c.valid) << c.why;
        if (!value) {
            // Size, signature and JSON refusals all report this one error kind.
            EXPECT_EQ(value.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
        }
    }
}

TEST_F(ChallengeTest, RefusesAKeyThatIsNoCurvePoint) {
    const std::string proof = proof_text();
    std::array<std::uint8_t, 32> bad{};
    bad[0] = 2;  // y = 2 has no x on the curve
    EXPECT_FALSE(verify_profile_name_challenge(proof, server_.sign(proof), bad));
    // A key one byte short of 32 is refused as well.
    EXPECT_FALSE(verify_profile_name_challenge(proof, server_.sign(proof),
                                               std::span(server_.public_key()).first(31)));
}

TEST(ProfileNameProofCheck, ChecksExpiryWalletAndCommitment) {
    // Accepted expiries lie in (now, now + 125000]. For example, 1767225725000 - kNow is exactly
    // 125000 and passes, one millisecond more fails, and an expiry equal to now fails. The expiry
    // must be a JSON integer within signed 64 bits, and the wallet id compares byte for byte.
    const struct {
        std::string proof;
        bool valid;
        const char* why;
    } cases[] = {
        {proof_text("1767225600001"), true, "one millisecond ahead"},
        {proof_text("1767225725000"), true, "125000 ms ahead"},
        {proof_text("1767225725001"), false, "125001 ms ahead"},
        {proof_text("1767225600000"), false, "expires now"},
        {proof_text("1767225599999"), false, "expired"},
        {proof_text("1767225660000.0"), false, "fraction"},
        {proof_text("1.76722566e12"), false, "exponent"},
        {proof_text("9223372036854775808"), false, "beyond signed 64 bits"},
        {proof_text("\"1767225660000\""), false, "string expiry"},
        {proof_text("1767225660000", "0F8FAD5B-D9CB-469F-A165-70867728950E"), false,
         "wallet id in other letter case"},
        {proof_text("1767225660000", "other"), false, "other wallet"},
        {proof_text("1767225660000", *kBound, std::string(64, 'd')), false, "other commitment"},
        {std::string(kProfileNameProofTagLine) + "[]", false, "not an object"},
    };
    for (const auto& c : cases) {
        // Every case parses, so each refusal below comes from check_profile_name_proof, not from
        // the tag or JSON reader.
        const auto value = read_tagged_json(c.proof, kProfileNameProofTagLine);
        ASSERT_TRUE(value) << c.why;
        const auto terms = check_profile_name_proof(*value, kNow, kBound, kCommitment);
        EXPECT_EQ(terms.has_value(), c.valid) << c.why;
        if (terms) {
            // A string device key comes back as given.
            EXPECT_EQ(terms->device_public_key, "dev-key");
        } else {
            EXPECT_EQ(terms.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
        }
    }
    const auto value = read_tagged_json(proof_text(), kProfileNameProofTagLine);
    // With no wallet bound on the server, even an otherwise valid proof is refused.
    EXPECT_FALSE(check_profile_name_proof(*value, kNow, std::nullopt, kCommitment))
        << "no bound server wallet";
    // At now = INT64_MAX - 1, now + 125000 would overflow. The upper bound is clamped to
    // INT64_MAX, so an expiry of INT64_MAX is accepted.
    const auto at_max = check_profile_name_proof(
        *read_tagged_json(proof_text("9223372036854775807"), kProfileNameProofTagLine),
        INT64_MAX - 1, kBound, kCommitment);
    EXPECT_TRUE(at_max) << "the window saturates at the maximum";

    const auto no_key = read_tagged_json(
        std::string(kProfileNameProofTagLine) + "{\"expiresAt\":1767225660000,\"walletId\":\"" +
            *kBound + "\",\"nameCommitment\":\"" + kCommitment + "\",\"devicePublicKey\":7}",
        kProfileNameProofTagLine);
    // A devicePublicKey that is not a string leaves the proof valid but the key empty.
    const auto terms = check_profile_name_proof(*no_key, kNow, kBound, kCommitment);
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->device_public_key, std::nullopt) << "left to the later device check";
}

TEST(ProfileNameProofResponse, SignsTheProofALineFeedAndTheNonce) {
    // The signed text is the proof, one line feed, then the nonce, with no line feed at the end.
    // Its digest is compared as a constant 64-character lowercase hex string.
    const std::string text =
        profile_name_signed_text(std::string(kProfileNameProofTagLine) + "{}", "abc");
    EXPECT_EQ(text, "OMBREVALE-PROFILE-NAME-PROOF-v1\n{}\nabc");
    EXPECT_EQ(profile_name_proof_hash(text),
              "3bc4bcacdd99b5c9346c0d691dce7e6155ba7b0063bfb56dd35069c1f7c829dd");
}

}  // namespace
}  // namespace ombrevale::server_auth
