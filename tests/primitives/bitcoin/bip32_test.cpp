/*
 * Checks extended-key derivation against the shared BIP32 vector file, against a BIP84 example
 * built from a BIP39 phrase, and against hand-made edge cases. Each fixture test owns one OsRandom
 * and a Secp256k1Context built from it, and passes that context to every key operation it makes.
 * Private keys are compared through private_key_payload with the 78-byte payload that
 * base58check_decode takes from the published text. Public keys go through
 * encode_extended_public_key and parse_extended_public_key round trips. Paths go through
 * parse_derivation_path and format_derivation_path, which refuse anything deeper than 255 steps.
 */
#include "primitives/bitcoin/bip32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/random.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/bip39.h"
#include "primitives/bitcoin/hashes.h"
#include "support/bip32_private.h"
#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::load_vectors;
using testing::private_key_payload;
using testing::unhex;

// ctx_ is declared after random_, and members are built in declaration order, so random_ already
// exists when the context is constructed from it.
class Bip32 : public ::testing::Test {
  protected:
    OsRandom random_;
    Secp256k1Context ctx_{random_};
};

// The vectors write hardened steps as "H".
DerivationPath vector_path(std::string chain) {
    // The swap turns "m/0H/1" into "m/0'/1", which parse_derivation_path accepts; the refusal test
    // below shows it rejects "m/1H" as written.
    std::replace(chain.begin(), chain.end(), 'H', '\'');
    auto path = parse_derivation_path(chain);
    // A chain that fails to parse throws here, and gtest reports that as a failure of the calling
    // test.
    if (!path) throw std::runtime_error("bad chain " + chain);
    return *path;
}

TEST_F(Bip32, PublishedVectorsOneToFour) {
    const auto vectors = load_vectors("bip32-vectors.json");
    int chains = 0;
    for (const auto& vector : vectors["valid"].items()) {
        SCOPED_TRACE(vector["name"].str());
        // Every chain of a vector is derived from this same master with its full path, not from
        // the chain before it.
        const auto master =
            ExtendedPrivateKey::from_seed(ctx_, unhex(vector["seed_hex"].str()), KeyKind::Main);
        ASSERT_TRUE(master);
        for (const auto& chain : vector["chains"].items()) {
            SCOPED_TRACE(chain["chain"].str());
            const DerivationPath path = vector_path(chain["chain"].str());
            const auto key = master->derive_path(ctx_, path);
            ASSERT_TRUE(key);
            // value() throws if the published text does not base58check-decode to exactly 78
            // bytes, so a bad vector also fails the test.
            EXPECT_EQ(private_key_payload(*key),
                      base58check_decode(chain["ext_prv"].str(), 78).value());
            const ExtendedPublicKey pub = key->neuter(ctx_);
            EXPECT_EQ(encode_extended_public_key(pub), chain["ext_pub"].str());
            // Parsing the published text and comparing it with the neutered key checks the parser
            // on its own, not only the encoder's output.
            const auto parsed = parse_extended_public_key(ctx_, chain["ext_pub"].str());
            ASSERT_TRUE(parsed);
            EXPECT_EQ(*parsed, pub);

            // A normal last step is also reachable from the parent's public key.
            if (!path.empty() && path.back() < kHardened) {
                const DerivationPath parent_path(path.begin(), path.end() - 1);
                const auto parent = master->derive_path(ctx_, parent_path);
                ASSERT_TRUE(parent);
                const auto child = derive_public_child(ctx_, parent->neuter(ctx_), path.back());
                ASSERT_TRUE(child);
                EXPECT_EQ(*child, pub);
            }
            ++chains;
        }
    }
    // Pinning the count makes a vector file with missing chains, or a loop that never ran, fail
    // instead of passing with no checks.
    EXPECT_EQ(chains, 17);
}

TEST_F(Bip32, PublishedInvalidKeysOfVectorFiveAreRefused) {
    const auto vectors = load_vectors("bip32-vectors.json");
    const auto& keys = vectors["invalid_test_vector_5"]["keys"].items();
    // Asserting the count first means the loop covers all 16 published keys, each of which must
    // give the same InvalidExtendedKey error whatever its stated reason.
    ASSERT_EQ(keys.size(), 16u);
    for (const auto& v : keys) {
        const std::string& text = v["key"].str();
        SCOPED_TRACE(v["reason"].str());
        const auto parsed = parse_extended_public_key(ctx_, text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), Bip32Error::InvalidExtendedKey);
        // Public-version keys other than the checksum case are well-formed
        // base58check, so their refusal comes from the key rules.
        if (text.starts_with("xpub")) {
            EXPECT_TRUE(base58check_decode(text, 78).has_value());
        }
    }
}

TEST_F(Bip32, ExtendedPublicKeyTextRoundTripsForBothVersions) {
    const auto master =
        ExtendedPrivateKey::from_seed(ctx_, std::vector<std::uint8_t>(32, 7), KeyKind::Test);
    ASSERT_TRUE(master);
    const auto account = master->derive_path(ctx_, *parse_derivation_path("m/84'/1'/0'"));
    ASSERT_TRUE(account);
    const ExtendedPublicKey pub = account->neuter(ctx_);
    const std::string text = encode_extended_public_key(pub);
    EXPECT_TRUE(text.starts_with("tpub"));
    EXPECT_EQ(parse_extended_public_key(ctx_, text).value(), pub);
    // Only kind changes in this copy. It encodes with the other prefix and parses back with kind
    // Main, so kind alone chooses the version bytes.
    ExtendedPublicKey main = pub;
    main.kind = KeyKind::Main;
    EXPECT_TRUE(encode_extended_public_key(main).starts_with("xpub"));
    EXPECT_EQ(parse_extended_public_key(ctx_, encode_extended_public_key(main)).value(), main);
}

TEST_F(Bip32, ParsingRefusesOtherVersionsAndLengths) {
    const auto master =
        ExtendedPrivateKey::from_seed(ctx_, std::vector<std::uint8_t>(16, 1), KeyKind::Main);
    // payload holds the 78 bytes of the master's public key. with_version writes a version into
    // its first four bytes, most significant first, then re-encodes with a fresh checksum, so only
    // the version differs. For example, 0x0488b21e gives bytes 04 88 b2 1e.
    auto payload = base58check_decode(encode_extended_public_key(master->neuter(ctx_)), 78).value();
    const auto with_version = [&](std::uint32_t version) {
        auto p = payload;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
        return base58check_encode(p);
    };
    // zpub, vpub, xprv and tprv versions.
    for (std::uint32_t version : {0x04b24746u, 0x045f1cf6u, 0x0488ade4u, 0x04358394u})
        EXPECT_FALSE(parse_extended_public_key(ctx_, with_version(version))) << version;
    // The same rewrite with this version is accepted, which shows the rewriting itself keeps the
    // payload parseable.
    EXPECT_TRUE(parse_extended_public_key(ctx_, with_version(0x0488b21eu)));
    // Lengths of 79 and then 77 bytes (resize drops two from 79) are both refused with a valid
    // checksum, so only 78 passes.
    payload.push_back(0);
    EXPECT_FALSE(parse_extended_public_key(ctx_, base58check_encode(payload)));
    payload.resize(77);
    EXPECT_FALSE(parse_extended_public_key(ctx_, base58check_encode(payload)));
    EXPECT_FALSE(parse_extended_public_key(ctx_, ""));
}

TEST_F(Bip32, Bip84MainnetAccountAndAddresses) {
    const auto mnemonic = parse_mnemonic(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
        "abandon about");
    ASSERT_TRUE(mnemonic);
    const auto seed = bip39_seed(*mnemonic, "");
    ASSERT_TRUE(seed);
    const auto master = ExtendedPrivateKey::from_seed(ctx_, *seed, KeyKind::Main);
    ASSERT_TRUE(master);
    // The file writes the keys with the zpub version, which this library does
    // not produce: swap the version bytes of our xpub payload to compare.
    const auto as_zpub = [](const ExtendedPublicKey& key) {
        auto payload = base58check_decode(encode_extended_public_key(key), 78).value();
        // The first four payload bytes are replaced before re-encoding, so base58check_encode
        // computes a checksum that fits the new version.
        const std::uint8_t zpub[] = {0x04, 0xb2, 0x47, 0x46};
        std::copy(std::begin(zpub), std::end(zpub), payload.begin());
        return base58check_encode(payload);
    };
    EXPECT_EQ(as_zpub(master->neuter(ctx_)),
              "zpub6jftahH18ngZxLmXaKw3GSZzZsszmt9WqedkyZdezFtWRFBZqsQH5hyUmb4pCEeZGmVfQuP5bedXTB8i"
              "s6fTv19U1GQRyQUKQGUTzyHACMF");
    const auto account = master->derive_path(ctx_, *parse_derivation_path("m/84'/0'/0'"));
    ASSERT_TRUE(account);
    EXPECT_EQ(as_zpub(account->neuter(ctx_)),
              "zpub6rFR7y4Q2AijBEqTUquhVz398htDFrtymD9xYYfG1m4wAcvPhXNfE3EfH1r1ADqtfSdVCToUG868RvUU"
              "kgDKf31mGDtKsAYz2oz2AGutZYs");

    const struct {
        const char* path;
        const char* pubkey;
        const char* address;
    } cases[] = {
        {"m/84'/0'/0'/0/0", "0330d54fd0dd420a6e5f8d3624f5f3482cae350f79d5f0753bf5beef9c2d91af3c",
         "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"},
        {"m/84'/0'/0'/0/1", "03e775fd51f0dfb8cd865d9ff1cca2a158cf651fe997fdc9fee9c1d3b5e995ea77",
         "bc1qnjg0jd8228aq7egyzacy8cys3knf9xvrerkf9g"},
        {"m/84'/0'/0'/1/0", "03025324888e429ab8e3dbaf1f7802648b9cd01e9b418485c5fa4c1b9b5700e1a6",
         "bc1q8c6fshw2dlwun7ekn9qwf37cu2rn755upcp6el"},
    };
    // Each case is derived from the master with its full path. The 33-byte compressed key is
    // compared, then the P2WPKH address of its hash160 on mainnet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto key = master->derive_path(ctx_, *parse_derivation_path(c.path));
        ASSERT_TRUE(key);
        const CompressedPublicKey pub = key->public_key(ctx_);
        EXPECT_EQ(std::vector<std::uint8_t>(pub.begin(), pub.end()), unhex(c.pubkey));
        EXPECT_EQ(address_text(p2wpkh_address(Network::Mainnet, hash160(pub))), c.address);
    }
}

TEST_F(Bip32, ChildRecordsItsParentAndIndex) {
    const auto master =
        ExtendedPrivateKey::from_seed(ctx_, std::vector<std::uint8_t>(64, 3), KeyKind::Test);
    ASSERT_TRUE(master);
    // 5 | kHardened is hardened index 5, and child_number must report it with the hardened bit
    // still set.
    const auto child = master->derive_child(ctx_, 5 | kHardened);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->depth(), 1);
    EXPECT_EQ(child->child_number(), 5 | kHardened);
    EXPECT_EQ(child->parent_fingerprint(), key_fingerprint(master->public_key(ctx_)));
    EXPECT_EQ(child->kind(), KeyKind::Test);
    // An empty path gives back a key equal to the master, compared here through its public key.
    EXPECT_EQ(master->derive_path(ctx_, {}).value().public_key(ctx_), master->public_key(ctx_));
}

TEST_F(Bip32, RefusalsOfSeedsIndicesAndDepth) {
    // Sizes 15 and 65 lie just outside the 16-, 32- and 64-byte seeds that the other tests accept,
    // and 0 covers empty input.
    for (std::size_t size : {0u, 15u, 65u}) {
        const auto master =
            ExtendedPrivateKey::from_seed(ctx_, std::vector<std::uint8_t>(size, 1), KeyKind::Main);
        ASSERT_FALSE(master);
        EXPECT_EQ(master.error(), Bip32Error::InvalidSeed);
    }
    const auto master =
        ExtendedPrivateKey::from_seed(ctx_, std::vector<std::uint8_t>(16, 1), KeyKind::Main);
    ASSERT_TRUE(master);
    const ExtendedPublicKey pub = master->neuter(ctx_);
    EXPECT_EQ(derive_public_child(ctx_, pub, kHardened).error(), Bip32Error::HardenedFromPublic);
    ExtendedPublicKey off_curve = pub;
    // The parent key is checked, not only its format. A zeroed key given prefix 2 and last byte 7,
    // so that its x coordinate is 7, makes public derivation fail.
    off_curve.key = {};
    off_curve.key[0] = 2;
    off_curve.key[32] = 7;
    EXPECT_EQ(derive_public_child(ctx_, off_curve, 0).error(), Bip32Error::InvalidExtendedKey);

    // With 255 normal steps of index 0 the depth reaches 255. One more step fails for both private
    // and public derivation with DepthExceeded.
    const auto deepest = master->derive_path(ctx_, DerivationPath(255, 0));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->depth(), 255);
    EXPECT_EQ(deepest->derive_child(ctx_, 0).error(), Bip32Error::DepthExceeded);
    EXPECT_EQ(derive_public_child(ctx_, deepest->neuter(ctx_), 0).error(),
              Bip32Error::DepthExceeded);
}

TEST(DerivationPathText, ParsesAndFormats) {
    const struct {
        const char* text;
        DerivationPath path;
        const char* formatted;
    } cases[] = {
        {"m", {}, "m"},
        {"m/0", {0}, "m/0"},
        {"m/84'/1'/0'", {84 | kHardened, 1 | kHardened, kHardened}, "m/84'/1'/0'"},
        {"m/84h/0h/0h/1/7", {84 | kHardened, kHardened, kHardened, 1, 7}, "m/84'/0'/0'/1/7"},
        {"m/2147483647'/2147483647", {0xffffffffu, 0x7fffffffu}, "m/2147483647'/2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_derivation_path(c.text), c.path);
        EXPECT_EQ(format_derivation_path(c.path), c.formatted);
    }
}

TEST(DerivationPathText, RefusesEverythingElse) {
    // Refused here are: missing or doubled separators, indices of 2^31 and above unless marked
    // hardened, leading zeros, signs, hex, spaces anywhere, an uppercase "M" or "H", and doubled
    // or mixed hardened marks.
    for (const char* text : {"",
                             "M",
                             "m/",
                             "/0",
                             "0/1",
                             "m//1",
                             "m/1/",
                             "m/2147483648",
                             "m/4294967296'",
                             "m/99999999999",
                             "m/01",
                             "m/+1",
                             "m/-1",
                             "m/1''",
                             "m/1H",
                             "m/1h'",
                             "m/ 1",
                             "m/1 ",
                             " m/1",
                             "m/1/a",
                             "mm/1",
                             "m/0x10"})
        EXPECT_FALSE(parse_derivation_path(text)) << text;
    // "m" followed by 255 "/1" steps parses to 255 entries, while 256 steps are refused, the same
    // limit derivation keeps.
    std::string deep = "m";
    for (int i = 0; i < 255; ++i) deep += "/1";
    EXPECT_EQ(parse_derivation_path(deep)->size(), 255u);
    EXPECT_FALSE(parse_derivation_path(deep + "/1"));
}

}  // namespace
}  // namespace ombrevale::btc
