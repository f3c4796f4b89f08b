/*
 * Checks BIP143 signature hashing against the example returned by load_bip143_example, a native
 * P2WPKH spend. The fixture parses the unsigned transaction and computes the shared hashes once
 * per test, and the per-input calls reuse them. Tests compare the shared hashes, the preimage and
 * sighash of input 1 and a deterministic signature with the example's values, then check the
 * refusals for wrong scripts and indexes.
 */
#include "primitives/bitcoin/bip143.h"

#include <gtest/gtest.h>

#include "platform/random.h"
#include "primitives/bitcoin/bip143_vector.h"
#include "primitives/bitcoin/ecdsa.h"
#include "primitives/bitcoin/hashes.h"

namespace ombrevale::btc {
namespace {

std::vector<std::uint8_t> bytes(const Hash256& hash) {
    return {hash.begin(), hash.end()};
}

class Bip143NativeP2wpkh : public ::testing::Test {
  protected:
    // Runs after member initialization, so example_ is already loaded; a failed ASSERT here stops
    // the test before its body runs.
    void SetUp() override {
        auto parsed = parse_transaction(example_.unsigned_tx, WitnessMode::Forbid);
        ASSERT_TRUE(parsed);
        tx_ = std::move(*parsed);
        hashes_ = bip143_hashes(tx_);
    }

    const testing::Bip143Example example_ = testing::load_bip143_example();
    Transaction tx_;
    Bip143Hashes hashes_;
};

TEST_F(Bip143NativeP2wpkh, SharedHashesMatch) {
    EXPECT_EQ(bytes(hashes_.hash_prevouts), example_.hash_prevouts);
    EXPECT_EQ(bytes(hashes_.hash_sequence), example_.hash_sequence);
    EXPECT_EQ(bytes(hashes_.hash_outputs), example_.hash_outputs);
}

TEST_F(Bip143NativeP2wpkh, PreimageAndSighashOfTheP2wpkhInputMatch) {
    // Input 1 is the example's P2WPKH input, and its script code is derived from that input's
    // scriptPubKey.
    const auto script_code = p2wpkh_script_code(example_.input1_script_pubkey);
    ASSERT_TRUE(script_code);
    const auto preimage =
        bip143_preimage_all(tx_, hashes_, 1, *script_code, example_.input1_amount);
    ASSERT_TRUE(preimage);
    EXPECT_EQ(*preimage, example_.preimage);
    // The sighash is the double SHA-256 of the preimage; the combined call below must reach the
    // same value from the scriptPubKey directly.
    EXPECT_EQ(bytes(double_sha256(*preimage)), example_.sighash);

    const auto sighash = bip143_p2wpkh_sighash_all(tx_, hashes_, 1, example_.input1_script_pubkey,
                                                   example_.input1_amount);
    ASSERT_TRUE(sighash);
    EXPECT_EQ(bytes(*sighash), example_.sighash);
}

TEST_F(Bip143NativeP2wpkh, Rfc6979SignatureIsTheStandardsOwn) {
    OsRandom random;
    const Secp256k1Context ctx(random);
    const SecureBytes secret = secure_bytes(example_.input1_secret);
    const auto public_key = public_key_from_secret(ctx, secret);
    ASSERT_TRUE(public_key);
    EXPECT_EQ(std::vector<std::uint8_t>(public_key->begin(), public_key->end()),
              example_.input1_public_key);

    const auto sighash = bip143_p2wpkh_sighash_all(tx_, hashes_, 1, example_.input1_script_pubkey,
                                                   example_.input1_amount);
    ASSERT_TRUE(sighash);
    // The signing is expected to be deterministic, so the DER bytes can equal the published
    // signature exactly.
    auto signature = ecdsa_sign_der(ctx, *sighash, secret);
    ASSERT_TRUE(signature);
    EXPECT_TRUE(ecdsa_verify_der(ctx, *sighash, *signature, *public_key));
    // A witness signature ends with its sighash type byte, so that byte is appended before the
    // comparison.
    signature->push_back(static_cast<std::uint8_t>(kSighashAll));
    EXPECT_EQ(*signature, example_.signature);
}

TEST_F(Bip143NativeP2wpkh, RefusesOtherScriptsAndMissingInputs) {
    // 34 bytes of 0x21 do not have the 0x00 0x14 form of P2WPKH.
    const std::vector<std::uint8_t> p2pk(34, 0x21);  // any non-P2WPKH script
    EXPECT_EQ(bip143_p2wpkh_sighash_all(tx_, hashes_, 0, p2pk, 1).error(), SighashError::NotP2wpkh);
    auto longer = example_.input1_script_pubkey;
    // The trailing byte makes the script one byte longer than P2WPKH's form, so p2wpkh_script_code
    // must refuse it.
    longer.push_back(0x00);
    EXPECT_FALSE(p2wpkh_script_code(longer));
    // Index 2 lies past the example transaction's inputs.
    EXPECT_EQ(bip143_p2wpkh_sighash_all(tx_, hashes_, 2, example_.input1_script_pubkey, 1).error(),
              SighashError::InputIndexOutOfRange);
}

}  // namespace
}  // namespace ombrevale::btc
