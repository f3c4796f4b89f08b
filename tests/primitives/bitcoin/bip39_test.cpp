/*
 * Checks mnemonic creation, mnemonic parsing, seed derivation and NFKD normalisation against the
 * published English word list and vectors. Entropy becomes words through mnemonic_from_entropy,
 * and words become entropy again through parse_mnemonic. bip39_seed turns a parsed mnemonic and a
 * passphrase into a seed, which is passed to ExtendedPrivateKey::from_seed to compare master keys.
 * Entropy and seeds come back as SecureBytes, which plain copies into ordinary vectors for
 * comparison.
 */
#include "primitives/bitcoin/bip39.h"

#include <gtest/gtest.h>

#include "platform/random.h"
#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/nfkd.h"
#include "primitives/crypto/hash.h"
#include "support/bip32_private.h"
#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::load_vectors;
using testing::unhex;

// The copy lets EXPECT_EQ compare secrets directly with unhex results.
std::vector<std::uint8_t> plain(const SecureBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

constexpr const char* kAbandon12 =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";

TEST(Bip39, WordListIsThePublishedOne) {
    crypto::Sha256Stream hash;
    // All 2048 words, each followed by "\n", feed one digest. Any changed, missing or reordered
    // word changes it from the fixed value below.
    for (std::size_t i = 0; i < 2048; ++i) hash.update(bip39_english_word(i)).update("\n");
    const auto digest = hash.finish();
    EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()),
              unhex("2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda"));
}

TEST(Bip39, PublishedVectorsWithPassphraseTrezor) {
    OsRandom random;
    const Secp256k1Context ctx(random);
    const auto vectors = load_vectors("bip39-vectors.json");
    ASSERT_EQ(vectors["english"].items().size(), 24u);
    for (const auto& v : vectors["english"].items()) {
        // Each entry is an array holding entropy hex, the phrase, the seed hex for passphrase
        // "TREZOR", and the master private key text, read as items 0 to 3.
        const auto& entropy = v.items()[0].str();
        const auto& phrase = v.items()[1].str();
        SCOPED_TRACE(phrase);
        const auto made = mnemonic_from_entropy(unhex(entropy));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->text().view(), phrase);

        const auto parsed = parse_mnemonic(phrase);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(plain(parsed->entropy()), unhex(entropy));

        const auto seed = bip39_seed(*parsed, "TREZOR");
        ASSERT_TRUE(seed);
        EXPECT_EQ(plain(*seed), unhex(v.items()[2].str()));

        const auto master = ExtendedPrivateKey::from_seed(ctx, *seed, KeyKind::Main);
        ASSERT_TRUE(master);
        EXPECT_EQ(testing::private_key_payload(*master),
                  base58check_decode(v.items()[3].str(), 78).value());
    }
}

TEST(Bip39, WordsAreSplitAtAnyRunOfUnicodeWhiteSpace) {
    const auto reference = parse_mnemonic(kAbandon12);
    ASSERT_TRUE(reference);
    // Tabs, line breaks, doubled spaces, no-break space and ideographic space.
    const std::string typed =
        "\t abandon  abandon\nabandon\r\nabandon\xC2\xA0"
        "abandon\xE3\x80\x80"
        "abandon "
        "abandon abandon abandon abandon abandon about \n";
    // The literal is split after each \x escape because a hex escape would otherwise swallow the
    // following "a" and "b" letters as more hex digits.
    const auto parsed = parse_mnemonic(typed);
    ASSERT_TRUE(parsed);
    // text() joins the words with single spaces, so any run of separators becomes one space.
    // word(11) is zero-based and gives the twelfth word.
    EXPECT_EQ(parsed->text().view(), kAbandon12);
    EXPECT_EQ(plain(parsed->entropy()), plain(reference->entropy()));
    EXPECT_EQ(parsed->word(11), "about");
}

TEST(Bip39, ParsingRefusals) {
    const std::string eleven =
        "abandon abandon abandon abandon abandon abandon abandon abandon "
        "abandon abandon about";
    const struct {
        std::string text;
        Bip39Error error;
    } cases[] = {
        {"", Bip39Error::InvalidWordCount},
        {eleven, Bip39Error::InvalidWordCount},
        {std::string(kAbandon12) + " abandon", Bip39Error::InvalidWordCount},
        {"Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon about",
         Bip39Error::UnknownWord},
        {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon abou",
         Bip39Error::UnknownWord},
        {std::string(kAbandon12) + '\0', Bip39Error::UnknownWord},
        {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon aboutabout",
         Bip39Error::UnknownWord},
        // The last word carries the checksum: "abandon" does not fit.
        {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon abandon",
         Bip39Error::ChecksumMismatch},
        {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon,about",
         Bip39Error::InvalidWordCount},
    };
    // Matching is exact and case-sensitive: "Abandon", the prefix "abou" and "about" followed by
    // NUL are all unknown words. "abandon,about" counts as one word, so the count of eleven fails
    // before any word is looked up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_mnemonic(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(Bip39, EveryStandardLengthRoundTrips) {
    for (std::size_t size : {16u, 20u, 24u, 28u, 32u}) {
        std::vector<std::uint8_t> entropy(size);
        // The bytes are (37*i + 11) mod 256, so 11, 48, 85 and on. The word count is size*3/4, for
        // example 16 bytes give 12 words and 32 bytes give 24.
        for (std::size_t i = 0; i < size; ++i) entropy[i] = static_cast<std::uint8_t>(37 * i + 11);
        const auto made = mnemonic_from_entropy(entropy);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->word_count(), size * 3 / 4);
        const auto parsed = parse_mnemonic(made->text().view());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(plain(parsed->entropy()), entropy);
    }
    // Sizes outside the five lengths accepted above are refused, including 0 and the non-multiples
    // 15 and 17.
    for (std::size_t size : {0u, 12u, 15u, 17u, 36u}) {
        const auto made = mnemonic_from_entropy(std::vector<std::uint8_t>(size, 1));
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), Bip39Error::InvalidEntropySize);
    }
}

TEST(Bip39, PassphraseIsNormalisedToNfkd) {
    const auto mnemonic = parse_mnemonic(kAbandon12).value();
    const auto seed = [&](std::string_view passphrase) {
        return plain(bip39_seed(mnemonic, passphrase).value());
    };
    // Full-width A (U+FF21) is compatibility-equivalent to A.
    EXPECT_EQ(seed("\xEF\xBC\xA1"), seed("A"));
    // Composed e-acute (U+00E9) and e followed by the combining acute accent.
    EXPECT_EQ(seed("caf\xC3\xA9"), seed("cafe\xCC\x81"));
    EXPECT_NE(seed("A"), seed("a"));
    // A single space is a different passphrase from none, so normalisation does not trim the text,
    // and case is kept.
    EXPECT_NE(seed(""), seed(" "));
    // A lone lead byte is not well-formed UTF-8, so the seed is refused before any hashing.
    const auto invalid = bip39_seed(mnemonic, "\xC3");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), Bip39Error::InvalidText);
}

TEST(Nfkd, DecomposesCompatibilityForms) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"\xEF\xAC\x81", "fi"},         // U+FB01 ligature
        {"\xC3\xA9", "e\xCC\x81"},      // U+00E9
        {"\xE2\x84\xAB", "A\xCC\x8A"},  // U+212B angstrom sign
        {"\xF0\x9D\x90\x80", "A"},      // U+1D400 mathematical bold A
        {"\xE3\x80\x80", " "},          // U+3000 ideographic space
    };
    for (const auto& c : cases) {
        const auto out = nfkd(c.in);
        ASSERT_TRUE(out) << c.in;
        EXPECT_EQ(out->view(), c.out);
    }
}

TEST(Nfkd, TheLongestExpansionFitsAndIllFormedTextIsRefused) {
    // U+FDFA decomposes to 18 code points.
    std::string longest;
    for (int i = 0; i < 100; ++i) longest += "\xEF\xB7\xBA";
    const auto out = nfkd(longest);
    ASSERT_TRUE(out);
    // Each U+FDFA is 3 bytes in and 33 bytes out, so 100 copies give 3300 bytes.
    EXPECT_EQ(out->size(), 100u * 33u);
    for (const char* bad :
         {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xFF"})
        EXPECT_FALSE(nfkd(bad)) << bad;
    // Inputs of up to 1<<20 = 1048576 bytes are accepted and one byte more is refused, whatever
    // the content.
    EXPECT_FALSE(nfkd(std::string((1u << 20) + 1, 'a')));
    EXPECT_TRUE(nfkd(std::string(1u << 20, 'a')));
}

}  // namespace
}  // namespace ombrevale::btc
