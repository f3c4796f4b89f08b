/*
 * Tests wallet derivation from a recovery phrase and optional passphrase. derive_wallet and
 * generate_wallet return an UnlockedWallet whose keys hold the seeds, the texts and the signing
 * keys, and whose info holds the published identifiers. Fixed phrases are checked against
 * independently computed seeds, keys, identifiers, addresses and BIP84 account. Two derivations of
 * one phrase differ only in the device key among the compared fields. Further tests cover phrase
 * normalisation and refusal, the private address encoding, rebuilding from seeds, cloning and
 * wiping. They also cover the two signatures: the device key over raw messages and the identity
 * key over the recovery-enrollment text.
 */
#include "wallet/wallet_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/random.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bech32.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/bip39.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {
namespace {

// Hands out 0, 1, 2, ... so every draw is known in advance.
class CountingRandom final : public RandomSource {
  public:
    // Draws continue across calls, so a first 32-byte request gets 0 to 31 and the next gets 32 to
    // 63; GenerateDrawsEntropyThenTheDeviceKey relies on this. After 255 the byte wraps to 0.
    void fill(std::span<std::uint8_t> out) override {
        for (auto& b : out) b = next_++;
    }

  private:
    std::uint8_t next_ = 0;
};

const std::string kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
const std::string kLegal =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";

// Under BIP39 each 4 bytes of entropy add three words, so 16, 20, 24, 28 and 32 bytes give 12, 15,
// 18, 21 and 24 words. The result is dereferenced unchecked, so callers pass only those lengths.
std::string phrase_of_entropy(std::size_t bytes, std::uint8_t fill) {
    const std::vector<std::uint8_t> entropy(bytes, fill);
    return std::string(btc::mnemonic_from_entropy(entropy)->text().view());
}

std::string b64(std::span<const std::uint8_t> bytes) {
    return encoding::base64_encode(bytes);
}

// Derives with a fresh OsRandom and records any error text as a non-fatal failure, so a failing
// vector names its error. The phrase and passphrase fix every compared value except the device
// key.
UnlockedWallet derive(std::string_view phrase, std::string_view passphrase = "") {
    OsRandom random;
    auto wallet = derive_wallet(phrase, passphrase, random);
    if (!wallet) ADD_FAILURE() << wallet.error().to_string();
    return std::move(wallet).value();
}

// Expected values computed with an independent implementation (Python's
// hashlib/hmac and the cryptography package for Ed25519 and secp256k1), which
// reproduces the BIP84 test vectors for m/84'/0'/0'.
struct DerivationCase {
    // The name becomes the instance suffix of the parameterised test, so it holds only letters,
    // digits and underscores.
    const char* name;
    std::string phrase;
    std::string passphrase;
    // The seeds are 32 bytes compared against hex_lower output, so they must be lowercase. The
    // public keys are 32-byte values in padded base64: 44 characters ending in one '='.
    const char* identity_seed_hex;
    const char* transaction_seed_hex;
    const char* wallet_id;
    const char* identity_public_key;
    const char* transaction_public_key;
    const char* address;
    const char* account;
};

// The fullwidth and ASCII cases expect identical values, so the passphrase is NFKD-normalised
// before seeding, yet bip39_passphrase still returns the bytes as typed. Each account string is
// split across adjacent literals that join into one.
const DerivationCase kDerivations[] = {
    {"abandon_no_passphrase", kAbandon, "",
     "5637afa97109a68ca14f30d1f030c12af191c6a8fe180bce333e6d03c03849f1",
     "aeeac56e01e527a8cd2643232d0e283ae640dccfe9fc1a3ee4f338ea22a8ec60",
     "e9e8f08f713e6be6a9aa942c19571c82",
     "wxWoBD+ejbLv9IyzSEZvhRpqyQM31HKMQqgLURVnREI=", "n7lWxnHxk8oxOzklZhpBUsJLlztgpMyOgtDNoto0iCw=",
     "umbra1pa850prm38e47d2d2jskpj4custkkt3t6ypf3jd",
     "tpubDC8msFGeGuwnKG9Upg7DM2b4DaRqg3CUZa5g8v2SRQ6K4NSkxUgd7HsL2XVWbVm39yBA4LAxysQAm397zwQSQoQge"
     "wGi"
     "YZqrA9DsP4zbQ1M"},
    {"abandon_trezor", kAbandon, "TREZOR",
     "bba74d8381b9e851f54895e62fd035d12a4edb1c4ee3ea89c8971fdd401660d1",
     "847d57d66881fc29f89cbd5673b3d903b6b18c1db618f64034f65a1b1d61cb75",
     "4e969c871d4132a7816c4462a0fa3a46",
     "IH+T39USf8mBbh9i8RChhptM2jTuWpd/B3R6hoBiAzA=", "1Uaz2+J7JBCq8X4glLM2FVJR2ARtqX7QaZzwoH6zuH8=",
     "umbra1pf6tfepcagye20qtvg332p736gmxzuz5rdl2qcp",
     "tpubDC3QUzyNJLFENW1qz75ATkef1wkGURb2bvPiBd7ty35wpR9oTzV12aHjzWFr9eZDnL5H9Wqbq6riaHcfa4FR4iv22"
     "uFL"
     "ufe7Ldor9jr2MJF"},
    // The full-width letter U+FF21 and the ASCII "A" share their NFKD form.
    {"abandon_fullwidth_A", kAbandon, "\xEF\xBC\xA1",
     "e7c92d3f34984e49ff32845d68d1d82b07355da161a95833a621f68c05642b5e",
     "e05e99472c3ffeecf41c90c8397b4fd948e91790b170225563b512e96857cf01",
     "1ea8c92a2376547b56a4008086cb3493",
     "rvAz00vc5KFD9FOdMR/9TV9kVkIA9o3Jp7d+UJHDq3U=", "KqOL+bYgcM4znXJukHamgDncFGPUcFze51jloGU85ec=",
     "umbra1pr65vj23rwe28k44yqzqgdje5jd984ev7xk7hem",
     "tpubDCvctZRd88VwfpPt8jc56mms5oHD3Lvu9iNB4M3x8ZV3aDaRFV1HQvS4segADWEcCSR1RwAjwRw21wfnDKVPjZZgD"
     "mnh"
     "cdCd4jzo2ugbgbi"},
    {"abandon_ascii_A", kAbandon, "A",
     "e7c92d3f34984e49ff32845d68d1d82b07355da161a95833a621f68c05642b5e",
     "e05e99472c3ffeecf41c90c8397b4fd948e91790b170225563b512e96857cf01",
     "1ea8c92a2376547b56a4008086cb3493",
     "rvAz00vc5KFD9FOdMR/9TV9kVkIA9o3Jp7d+UJHDq3U=", "KqOL+bYgcM4znXJukHamgDncFGPUcFze51jloGU85ec=",
     "umbra1pr65vj23rwe28k44yqzqgdje5jd984ev7xk7hem",
     "tpubDCvctZRd88VwfpPt8jc56mms5oHD3Lvu9iNB4M3x8ZV3aDaRFV1HQvS4segADWEcCSR1RwAjwRw21wfnDKVPjZZgD"
     "mnh"
     "cdCd4jzo2ugbgbi"},
    {"legal_winner", kLegal, "", "7577d4dc346446e8b1d93a79c47e36895f494cdd52d4decf969bb4b8345748b0",
     "0b6c5240bf60526d07cbf4c90d46ea018335cf43d114cea05ad4905b15a289d3",
     "56c917c3a9008528ff71321722cf873b",
     "IGCKAUg1+NK24ZQkdU+M8JDnj/z1jus14LKXdYJMMAQ=", "3PiW/4WFrQJJUs1qf4RJrH2VU2b5ub7eZs+qiRaP9/o=",
     "umbra1p2my30safqzzj3lm3xgtj9nu880qzvxe7xzqk62",
     "tpubDDA3frU31t8hSUKpX7UmhvJuDGG1r7UNzx85fQ49Xa15ax6Yby2sLQYCwCDWgdXQeb4iK8EZGKwRHDdKZTgvpHNi5"
     "WeU"
     "Qn5ZBpEFSnM8FkE"},
};

class Derivation : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(Derivation, KeysIdentifierAddressAndAccountMatchIndependentValues) {
    const auto& c = GetParam();
    const auto wallet = derive(c.phrase, c.passphrase);
    const auto& info = wallet.info;
    EXPECT_EQ(encoding::hex_lower(wallet.keys.identity_seed()), c.identity_seed_hex);
    EXPECT_EQ(encoding::hex_lower(wallet.keys.transaction_seed()), c.transaction_seed_hex);
    EXPECT_EQ(info.wallet_id, c.wallet_id);
    EXPECT_EQ(info.wallet_identity_public_key, c.identity_public_key);
    EXPECT_EQ(info.transaction_public_key, c.transaction_public_key);
    // The device key is fresh per derivation, so the info is checked only against the base64 of
    // the keys' own device key.
    EXPECT_EQ(info.device_public_key, b64(wallet.keys.device_public_key()));
    EXPECT_EQ(info.ombrevale_address, c.address);
    EXPECT_EQ(info.bitcoin_test_account, c.account);
    // The keys record the phrase single-spaced and the passphrase as typed.
    EXPECT_EQ(wallet.keys.mnemonic(), c.phrase);
    EXPECT_EQ(wallet.keys.bip39_passphrase(), c.passphrase);
    // These derivations all start without the passphrase migration flag.
    EXPECT_FALSE(wallet.keys.passphrase_migration_required());
}

// Each instance is named from its case, e.g.
// WalletKeys/Derivation.KeysIdentifierAddressAndAccountMatchIndependentValues/legal_winner.
INSTANTIATE_TEST_SUITE_P(WalletKeys, Derivation, ::testing::ValuesIn(kDerivations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalletKeys, DescriptionOfADerivedWallet) {
    const auto wallet = derive(kAbandon);
    const auto info = wallet.public_info();
    EXPECT_EQ(info.wallet_name, "Ombrevale Wallet");
    EXPECT_EQ(info.protocol_version, 1);
    EXPECT_EQ(info.crypto_suite, "OMBREVALE-CLASSICAL-v1");
    EXPECT_FALSE(info.backup_verified);
    EXPECT_EQ(info.wallet_kind, WalletKind::Full);
    // A full wallet reports all five capabilities true and leaves every watch-only field unset.
    EXPECT_TRUE(info.capabilities.can_unlock && info.capabilities.can_sign &&
                info.capabilities.can_authenticate && info.capabilities.can_bind_server &&
                info.capabilities.can_withdraw);
    EXPECT_FALSE(info.watch_only_source || info.watch_only_format || info.watch_only_network);
    // 44 characters is the padded base64 of a 32-byte key.
    EXPECT_EQ(info.wallet_identity_public_key.size(), 44u);
}

// The account is m/84'/1'/0': its first receive key gives the well-known
// first testnet BIP84 address of this phrase.
TEST(WalletKeys, AccountIsTheBip84TestAccount) {
    const auto wallet = derive(kAbandon);
    OsRandom random;
    // Parsing and public derivation need a secp256k1 context, built here from its own OsRandom.
    const btc::Secp256k1Context ctx(random);
    const auto account = btc::parse_extended_public_key(ctx, wallet.info.bitcoin_test_account);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->kind, btc::KeyKind::Test);
    // Depth 3 with child number 0' fits m/84'/1'/0'. The two unhardened public steps below reach
    // m/84'/1'/0'/0/0.
    EXPECT_EQ(account->depth, 3);
    EXPECT_EQ(account->child_number, btc::kHardened | 0);
    const auto change = btc::derive_public_child(ctx, *account, 0);
    ASSERT_TRUE(change);
    const auto first = btc::derive_public_child(ctx, *change, 0);
    ASSERT_TRUE(first);
    btc::KeyHash key_hash;
    // The 20 bytes of hash160 are copied into a KeyHash for p2wpkh_address. The expected tb1 text
    // is the same as kSignetSegwit in the watch-only tests.
    const auto h = btc::hash160(first->key);
    std::copy(h.begin(), h.end(), key_hash.begin());
    EXPECT_EQ(btc::address_text(btc::p2wpkh_address(btc::Network::Signet, key_hash)),
              "tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl");
}

TEST(WalletKeys, WhiteSpaceBetweenWordsIsNormalised) {
    // 32 bytes of entropy give 24 words joined by single spaces.
    const std::string phrase = phrase_of_entropy(32, 0x7f);
    std::string messy;
    const char* separators[] = {"\t",      "\n", "  ", "\r\n", "\xE3\x80\x80" /* U+3000 */,
                                "\xC2\xA0" /* U+00A0 */};
    std::size_t word = 0;
    // Words are split at single spaces. std::min turns the npos of the last word into the phrase
    // end, after which start passes the size and the loop stops; word counts iterations.
    for (std::size_t start = 0; start <= phrase.size(); ++word) {
        const auto end = std::min(phrase.find(' ', start), phrase.size());
        // Each word after the first gets the separator at word % 6, so word 1 gets a line feed and
        // word 6 a tab again. The set mixes ASCII blanks, CR LF, the ideographic space and the
        // no-break space.
        if (word > 0) messy += separators[word % std::size(separators)];
        messy += phrase.substr(start, end - start);
        start = end + 1;
    }
    const auto clean = derive(phrase);
    // Blanks at both ends test trimming. The stored mnemonic must come back single-spaced and the
    // identifiers must match the clean derivation.
    const auto typed = derive(" \n" + messy + "\t ");
    EXPECT_EQ(typed.keys.mnemonic(), phrase);
    EXPECT_EQ(typed.info.wallet_id, clean.info.wallet_id);
    EXPECT_EQ(typed.info.bitcoin_test_account, clean.info.bitcoin_test_account);
}

TEST(WalletKeys, AcceptsTwelveEighteenAndTwentyFourWords) {
    // 16, 24 and 32 bytes give 12, 18 and 24 words; each must derive and read back unchanged.
    for (const std::size_t bytes : {16u, 24u, 32u}) {
        SCOPED_TRACE(bytes);
        const auto phrase = phrase_of_entropy(bytes, 0x5a);
        OsRandom random;
        const auto wallet = derive_wallet(phrase, "", random);
        ASSERT_TRUE(wallet);
        EXPECT_EQ(wallet->keys.mnemonic(), phrase);
    }
}

TEST(WalletKeys, RefusesInvalidPhrases) {
    std::string capital = kAbandon;
    capital[0] = 'A';
    std::string wrong_checksum = kAbandon;
    // rfind(' ') + 1 is the start of the last word. Replacing it with 'abandon' leaves twelve
    // identical words whose last word no longer carries a matching checksum.
    wrong_checksum.replace(wrong_checksum.rfind(' ') + 1, std::string::npos, "abandon");
    // Fifteen and twenty-one words are valid BIP39 lengths yet refused, so only 12, 18 and 24
    // words pass. Unlike the passphrase, the phrase is not NFKD-normalised. Every refusal gives
    // the same InvalidRecoveryPhrase.
    const struct {
        const char* name;
        std::string phrase;
    } cases[] = {
        {"fifteen valid words", phrase_of_entropy(20, 0x5a)},
        {"twenty-one valid words", phrase_of_entropy(28, 0x5a)},
        {"word in capitals", capital},
        {"wrong checksum word", wrong_checksum},
        {"unknown word", kAbandon.substr(0, kAbandon.rfind(' ')) + " abut"},
        {"eleven words", kAbandon.substr(0, kAbandon.rfind(' '))},
        {"full-width letters are not normalised", kAbandon.substr(0, kAbandon.rfind(' ')) +
                                                      " \xEF\xBD\x81"
                                                      "bout"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OsRandom random;
        const auto wallet = derive_wallet(c.phrase, "", random);
        ASSERT_FALSE(wallet);
        EXPECT_EQ(wallet.error(), SecurityError(ErrorKind::InvalidRecoveryPhrase));
    }
}

TEST(WalletKeys, SamePhraseTwiceDiffersOnlyInTheDeviceKey) {
    // With the same phrase and passphrase, only the device key, drawn from a fresh OsRandom,
    // differs. Changing the passphrase from x to y changes every compared identifier.
    const auto a = derive(kAbandon, "x");
    const auto b = derive(kAbandon, "x");
    EXPECT_EQ(a.info.wallet_id, b.info.wallet_id);
    EXPECT_EQ(a.info.wallet_identity_public_key, b.info.wallet_identity_public_key);
    EXPECT_EQ(a.info.transaction_public_key, b.info.transaction_public_key);
    EXPECT_EQ(a.info.ombrevale_address, b.info.ombrevale_address);
    EXPECT_EQ(a.info.bitcoin_test_account, b.info.bitcoin_test_account);
    EXPECT_NE(a.info.device_public_key, b.info.device_public_key);

    const auto c = derive(kAbandon, "y");
    EXPECT_NE(a.info.wallet_id, c.info.wallet_id);
    EXPECT_NE(a.info.transaction_public_key, c.info.transaction_public_key);
    EXPECT_NE(a.info.ombrevale_address, c.info.ombrevale_address);
    EXPECT_NE(a.info.bitcoin_test_account, c.info.bitcoin_test_account);
}

TEST(WalletKeys, GenerateDrawsEntropyThenTheDeviceKey) {
    // With counting bytes, the first 32 draws (0 to 31) must become the entropy of a 24-word
    // phrase and the next 32 (32 to 63) the device seed. This pins the order of the two draws.
    CountingRandom random;
    auto wallet = generate_wallet(random);
    ASSERT_TRUE(wallet);
    std::vector<std::uint8_t> entropy(32), device_seed(32);
    for (std::size_t i = 0; i < 32; ++i) {
        entropy[i] = static_cast<std::uint8_t>(i);
        device_seed[i] = static_cast<std::uint8_t>(32 + i);
    }
    EXPECT_EQ(wallet->keys.mnemonic(), btc::mnemonic_from_entropy(entropy)->text().view());
    EXPECT_EQ(encoding::hex_lower(wallet->keys.device_seed()), encoding::hex_lower(device_seed));
    EXPECT_EQ(wallet->keys.bip39_passphrase(), "");
    // The identifier equals a plain derivation of the same phrase, even though that derivation's
    // device key differs.
    EXPECT_EQ(wallet->info.wallet_id, derive(wallet->keys.mnemonic()).info.wallet_id);
}

TEST(WalletKeys, PrivateAddressShape) {
    for (std::uint8_t fill : {0x00, 0x5a, 0xff}) {
        crypto::Ed25519PublicKey key;
        key.fill(fill);
        const auto address = encode_private_address(key);
        ASSERT_TRUE(address);
        // 45 characters are the five-letter 'umbra', the separator '1', 33 data characters and a
        // six-character checksum.
        EXPECT_EQ(address->size(), 45u);
        EXPECT_EQ(address->substr(0, 7), "umbra1p");
        const auto decoded = btc::bech32_decode(*address);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->encoding, btc::Bech32Encoding::Bech32m);
        EXPECT_EQ(decoded->hrp, "umbra");
        ASSERT_EQ(decoded->values.size(), 33u);
        // After the leading value shown as 'p', 32 five-bit values carry 160 bits. Without padding
        // these convert to exactly 20 bytes, which must equal the first 20 bytes of SHA-256 of the
        // key.
        const auto hash = btc::convert_bits(std::span(decoded->values).subspan(1), 5, 8, false);
        const auto digest = crypto::sha256(std::span<const std::uint8_t>(key));
        EXPECT_EQ(*hash, std::vector<std::uint8_t>(digest.begin(), digest.begin() + 20));
    }
}

TEST(WalletKeys, FromSeedsRebuildsTheSameKeys) {
    const auto wallet = derive(kAbandon, "pass");
    // from_seeds takes the two texts and three seeds directly, with no random source. It must give
    // the same identity, transaction and device keys as the derived wallet, and start with the
    // migration flag cleared.
    const auto rebuilt = WalletKeys::from_seeds(
        SecureString(wallet.keys.mnemonic()), SecureString(wallet.keys.bip39_passphrase()),
        wallet.keys.identity_seed(), wallet.keys.transaction_seed(), wallet.keys.device_seed());
    EXPECT_EQ(rebuilt.identity_key().public_key(), wallet.keys.identity_key().public_key());
    EXPECT_EQ(rebuilt.transaction_key().public_key(), wallet.keys.transaction_key().public_key());
    EXPECT_EQ(rebuilt.device_public_key(), wallet.keys.device_public_key());
    EXPECT_EQ(rebuilt.mnemonic(), kAbandon);
    EXPECT_EQ(rebuilt.bip39_passphrase(), "pass");
    EXPECT_FALSE(rebuilt.passphrase_migration_required());
}

TEST(WalletKeys, CloneIsIndependentAndWipeTextsEmptiesOnlyTheCopy) {
    auto wallet = derive(kAbandon, "pass");
    // The flag is set before cloning to show that it is copied and survives wipe_texts. wipe_texts
    // clears only the mnemonic and passphrase of the copy.
    wallet.keys.set_passphrase_migration_required(true);
    auto copy = wallet.clone();
    copy.keys.wipe_texts();
    copy.info.wallet_name = "other";
    EXPECT_EQ(copy.keys.mnemonic(), "");
    EXPECT_EQ(copy.keys.bip39_passphrase(), "");
    EXPECT_TRUE(copy.keys.passphrase_migration_required());
    // The clone keeps the same device key, unlike a new derivation.
    EXPECT_EQ(copy.keys.device_public_key(), wallet.keys.device_public_key());
    EXPECT_EQ(wallet.keys.mnemonic(), kAbandon);
    EXPECT_EQ(wallet.keys.bip39_passphrase(), "pass");
    EXPECT_EQ(wallet.info.wallet_name, "Ombrevale Wallet");

    // Moving the original carries its texts intact into the target.
    UnlockedWallet moved = std::move(wallet);
    EXPECT_EQ(moved.keys.mnemonic(), kAbandon);
}

TEST(WalletKeys, DeviceSignatureCoversExactlyTheMessage) {
    const auto wallet = derive(kAbandon);
    // The explicit length 20 keeps the embedded NUL and the five bytes after it, which the
    // C-string constructor would drop.
    const std::string message("challenge\nwith\0bytes", 20);
    const auto signature = wallet.keys.sign_with_device_key(message);
    // 88 characters is the padded base64 of a 64-byte Ed25519 signature.
    ASSERT_EQ(signature.size(), 88u);
    const auto raw = encoding::base64_decode(signature);
    const auto& key = wallet.keys.device_public_key();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(message.data()),
                                              message.size());
    EXPECT_TRUE(crypto::ed25519_verify_strict(key, bytes, *raw));
    // Dropping the last byte makes verification fail, so every byte, including those after the
    // NUL, is signed.
    EXPECT_FALSE(crypto::ed25519_verify_strict(key, bytes.first(bytes.size() - 1), *raw));
}

class Enrollment : public ::testing::Test {
  protected:
    // One wallet is derived for the whole suite and shared by its tests, which only read it. The
    // heap object lives until TearDownTestSuite deletes it.
    static void SetUpTestSuite() { wallet_ = new UnlockedWallet(derive(kAbandon)); }
    static void TearDownTestSuite() { delete wallet_; }
    static UnlockedWallet* wallet_;
};
UnlockedWallet* Enrollment::wallet_ = nullptr;

// Mixed-case hex letters show that both cases pass in the wallet id.
constexpr const char* kUuid = "3F2504E0-4f89-11d3-9a0c-0305e82c3301";

TEST_F(Enrollment, SignsTheFiveLineText) {
    const struct {
        const char* wallet_id;
        std::string device, nonce, expires;
    } cases[] = {
        {kUuid, "dev-key=", "n0nce", "1700000000000"},
        {"------------------------------------", "d", "n", "e"},  // hyphens anywhere
        {kUuid, " padded ", "\x7f", "caf\xC3\xA9"},  // not trimmed; DEL and non-ASCII pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallet_id);
        const auto signature =
            wallet_->keys.sign_recovery_enrollment(c.wallet_id, c.device, c.nonce, c.expires);
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->size(), 88u);
        // The signed text is a fixed header line plus the four fields, joined by line feeds with
        // no trailing one. A count of four shows the fields added no line feeds, and the identity
        // key, not the device key, must verify the signature.
        const std::string text = std::string("OMBREVALE-RECOVERY-DEVICE-ENROLL-v1\n") +
                                 c.wallet_id + "\n" + c.device + "\n" + c.nonce + "\n" + c.expires;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
        const auto raw = encoding::base64_decode(*signature);
        EXPECT_TRUE(crypto::ed25519_verify_strict(
            wallet_->keys.identity_key().public_key(),
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), *raw));
    }
}

// Each malformed field gives InvalidSigningRequest. That covers a wallet id that is not 36
// hex-or-hyphen characters, an empty field, and a field holding LF, CR, tab, NUL or 0x1f; DEL
// passed in the previous test.
TEST_F(Enrollment, RefusesMalformedValues) {
    const std::string uuid = kUuid;
    const struct {
        const char* name;
        std::string wallet_id, device, nonce, expires;
    } cases[] = {
        {"35 characters", uuid.substr(1), "d", "n", "e"},
        {"37 characters", uuid + "0", "d", "n", "e"},
        {"letter g", "g" + uuid.substr(1), "d", "n", "e"},
        {"empty device key", uuid, "", "n", "e"},
        {"empty nonce", uuid, "d", "", "e"},
        {"empty expiry", uuid, "d", "n", ""},
        {"line feed in device key", uuid, "d\nx", "n", "e"},
        {"carriage return in nonce", uuid, "d", "n\r", "e"},
        {"line feed ending the expiry", uuid, "d", "n", "e\n"},
        {"tab in nonce", uuid, "d", "n\tx", "e"},
        {"NUL in device key", uuid, std::string("d\0x", 3), "n", "e"},
        {"unit separator in expiry", uuid, "d", "n", "e\x1f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto signature =
            wallet_->keys.sign_recovery_enrollment(c.wallet_id, c.device, c.nonce, c.expires);
        ASSERT_FALSE(signature);
        EXPECT_EQ(signature.error(), SecurityError(ErrorKind::InvalidSigningRequest));
    }
}

}  // namespace
}  // namespace ombrevale
