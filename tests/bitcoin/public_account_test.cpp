/*
 * Tests the export of a watch-only BIP84 account from a recovery phrase: network name, account
 * xpub, receive and change descriptors, and the first address on each branch. Expected values come
 * from the BIP84 vector file, from independent public derivation of the exported xpub, and from
 * the shared test wallet keys. The helpers at the top read the vectors, convert a zpub to xpub
 * form and export the fixed test phrase, and each test builds on them.
 */
#include "bitcoin/public_account.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ombrevale/test_paths.h"
#include "platform/random.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/encoding/hex.h"
#include "support/approved_send.h"

namespace ombrevale::bitcoin {
namespace {

// The BIP84 vector file as name = value pairs, in order; the names repeat
// per section, so each is kept with the comment line above it.
std::map<std::string, std::string> bip84_vectors() {
    // A missing file only records a failure and yields an empty map, so a later `at` lookup throws
    // and ends that test.
    std::ifstream file(std::string(OMBREVALE_VECTORS_DIR) + "/bip84-vectors.txt");
    EXPECT_TRUE(file) << "bip84-vectors.txt not found";
    std::map<std::string, std::string> values;
    std::string line, section;
    while (std::getline(file, line)) {
        // Keys are section plus "|" plus name. `getline` keeps the space after "//", so sections
        // read like " Account 0, root = m/84'/0'/0'". Names before any "//" line get an empty
        // section, as in "|rootpub". Only the first word after "=" is kept, and a repeated key
        // keeps its last value.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, equals, value;
        words >> name;
        if (name == "//") {
            std::getline(words, section);
            continue;
        }
        words >> equals >> value;
        if (equals == "=") values[section + "|" + name] = value;
    }
    return values;
}

// The same key as `zpub` text under the xpub version bytes.
std::string zpub_as_xpub(const std::string& zpub) {
    // The decode is asked for exactly 78 payload bytes. The first four are then overwritten, which
    // leaves the key and chain code unchanged.
    auto payload = btc::base58check_decode(zpub, 78);
    EXPECT_TRUE(payload && payload->size() == 78);
    const std::uint8_t xpub_version[] = {0x04, 0x88, 0xb2, 0x1e};
    std::copy(std::begin(xpub_version), std::end(xpub_version), payload->begin());
    return btc::base58check_encode(*payload);
}

// On failure it records the error and returns a default-constructed account, so the calling test
// keeps running and reports the mismatches.
PublicBitcoinAccount exported(std::string_view network, std::string_view passphrase = "") {
    OsRandom random;
    auto account =
        export_public_bitcoin_account(testing::kAbandonPhrase, passphrase, network, random);
    EXPECT_TRUE(account) << account.error().to_string();
    return account ? *account : PublicBitcoinAccount{};
}

TEST(PublicBitcoinAccount, MainnetMatchesTheBip84Vectors) {
    const auto v = bip84_vectors();
    const std::string account_xpub = zpub_as_xpub(v.at(" Account 0, root = m/84'/0'/0'|xpub"));
    // The master fingerprint of the key origin, from the vector's root key.
    const auto root = btc::base58check_decode(v.at("|rootpub"), 78);
    ASSERT_TRUE(root);
    btc::CompressedPublicKey root_key{};
    // In the 78-byte BIP32 payload, version, depth, parent fingerprint, child number and chain
    // code take 4+1+4+4+32 = 45 bytes. Bytes 45 to 77 are therefore the 33-byte compressed key.
    std::copy(root->begin() + 45, root->end(), root_key.begin());
    const std::string fingerprint = encoding::hex_lower(btc::key_fingerprint(root_key));
    // Asserted here so the descriptor strings below can hard-code this fingerprint.
    ASSERT_EQ(fingerprint, "73c5da0a");

    const PublicBitcoinAccount account = exported("mainnet");
    EXPECT_EQ(account.network, "mainnet");
    EXPECT_EQ(account.account_xpub, account_xpub);
    EXPECT_EQ(account.receive_descriptor, "wpkh([73c5da0a/84'/0'/0']" + account_xpub + "/0/*)");
    EXPECT_EQ(account.change_descriptor, "wpkh([73c5da0a/84'/0'/0']" + account_xpub + "/1/*)");
    EXPECT_EQ(account.first_receive_address,
              v.at(" Account 0, first receiving address = m/84'/0'/0'/0/0|address"));
    EXPECT_EQ(account.first_change_address,
              v.at(" Account 0, first change address = m/84'/0'/0'/1/0|address"));
}

// The address a descriptor gives for index 0 of its branch.
std::string descriptor_first_address(const std::string& xpub, std::uint32_t branch,
                                     btc::Network network) {
    // Derives the branch key and then child 0 from the xpub alone, then builds a P2WPKH address
    // from the hash160 of the child's compressed key. This matches what a wallet reading the
    // descriptor would produce.
    OsRandom random;
    const btc::Secp256k1Context ctx(random);
    const auto account = btc::parse_extended_public_key(ctx, xpub);
    const auto branch_key = btc::derive_public_child(ctx, *account, branch);
    const auto child = btc::derive_public_child(ctx, *branch_key, 0);
    return btc::address_text(btc::p2wpkh_address(network, btc::hash160(child->key)));
}

TEST(PublicBitcoinAccount, TestNetworksShareTheAccountButNotTheAddresses) {
    const PublicBitcoinAccount signet = exported("signet");
    const PublicBitcoinAccount regtest = exported("regtest");
    EXPECT_EQ(signet.network, "signet");
    EXPECT_EQ(regtest.network, "regtest");
    EXPECT_EQ(signet.account_xpub.substr(0, 4), "tpub");
    // Signet and regtest both use coin type 1', so the xpub and descriptors match and only the
    // address prefix differs.
    EXPECT_EQ(signet.account_xpub, regtest.account_xpub);
    EXPECT_EQ(signet.receive_descriptor, regtest.receive_descriptor);
    EXPECT_EQ(signet.change_descriptor, regtest.change_descriptor);
    // 25 is the length of "wpkh([73c5da0a/84'/1'/0']".
    EXPECT_EQ(signet.receive_descriptor.substr(0, 25), "wpkh([73c5da0a/84'/1'/0']");
    EXPECT_EQ(signet.first_receive_address.substr(0, 4), "tb1q");
    EXPECT_EQ(regtest.first_receive_address.substr(0, 6), "bcrt1q");
    EXPECT_EQ(signet.first_receive_address,
              testing::wallet_key(btc::Network::Signet, 0, 0).address);
    EXPECT_EQ(signet.first_change_address, testing::wallet_key(btc::Network::Signet, 1, 0).address);

    // Mainnet is included, so public derivation from the xpub must agree with the exported
    // addresses on all three networks.
    for (const auto& [account, network] :
         {std::pair{signet, btc::Network::Signet}, std::pair{regtest, btc::Network::Regtest},
          std::pair{exported("mainnet"), btc::Network::Mainnet}}) {
        EXPECT_EQ(account.first_receive_address,
                  descriptor_first_address(account.account_xpub, 0, network));
        EXPECT_EQ(account.first_change_address,
                  descriptor_first_address(account.account_xpub, 1, network));
    }
    // The random source is fresh on each export, yet the whole result must compare equal.
    EXPECT_EQ(exported("signet"), signet) << "the same wallet gives the same account";
}

TEST(PublicBitcoinAccount, PassphraseGivesAnotherAccount) {
    const PublicBitcoinAccount plain = exported("mainnet");
    const PublicBitcoinAccount with = exported("mainnet", "TREZOR");
    EXPECT_NE(with.account_xpub, plain.account_xpub);
    // A passphrase changes the seed, so the master fingerprint in the key origin changes too.
    EXPECT_EQ(with.receive_descriptor.find("73c5da0a"), std::string::npos);
    EXPECT_NE(with.first_receive_address, plain.first_receive_address);
    EXPECT_NE(with.first_change_address, plain.first_change_address);
}

TEST(PublicBitcoinAccount, RefusesUnknownNetworksAndPhrases) {
    OsRandom random;
    // Names are matched exactly, so a case change, trailing space or empty string is refused.
    for (const char* word : {"testnet", "Mainnet", "", "signet ", "bitcoin"}) {
        const auto account =
            export_public_bitcoin_account(testing::kAbandonPhrase, "", word, random);
        ASSERT_FALSE(account) << word;
        EXPECT_EQ(account.error().to_string(), "invalid bitcoin PSBT: unknown bitcoin network")
            << word;
    }
    // Refuses a too-short phrase, an empty one, and an otherwise valid phrase whose first word is
    // capitalised.
    for (const char* phrase : {"abandon abandon", "",
                               "Abandon abandon abandon abandon abandon abandon "
                               "abandon abandon abandon abandon abandon about"}) {
        const auto account = export_public_bitcoin_account(phrase, "", "signet", random);
        ASSERT_FALSE(account) << phrase;
        EXPECT_EQ(account.error().to_string(), "invalid bitcoin PSBT: invalid recovery phrase");
    }
}

TEST(PublicBitcoinAccount, SerializesSixMembersInOrder) {
    // Aggregate order is network, xpub, receive and change descriptors, then first receive and
    // change addresses. The JSON must keep that same key order.
    const PublicBitcoinAccount account{
        "signet", "tpubX", "wpkh([a/84'/1'/0']tpubX/0/*)", "wpkh([a/84'/1'/0']tpubX/1/*)",
        "tb1qr",  "tb1qc"};
    EXPECT_EQ(account.serialize(),
              R"j({"network":"signet","account_xpub":"tpubX",)j"
              R"j("receive_descriptor":"wpkh([a/84'/1'/0']tpubX/0/*)",)j"
              R"j("change_descriptor":"wpkh([a/84'/1'/0']tpubX/1/*)",)j"
              R"j("first_receive_address":"tb1qr","first_change_address":"tb1qc"})j");
}

}  // namespace
}  // namespace ombrevale::bitcoin
