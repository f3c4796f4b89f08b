/*
 * Tests build_watch_only_wallet, which turns a source text, a format (address, xpub or
 * descriptor), a network (signet or regtest) and a name into a keyless PublicWalletInfo, or
 * refuses them. The trimmed source is kept as both the watch-only source and the test account. A
 * 32-character identifier is computed, and it differs between networks for the same source. Checks
 * run in a fixed order: network, trimmed size, private-key markers, format-specific parsing, then
 * the name. Source refusals are InvalidWatchOnlyImport with a detail message, while a bad name
 * gives the plain InvalidSigningRequest.
 */
#include "wallet/watch_only.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrevale {
namespace {

// One key hash written as every kind of address, and the BIP84 test account
// of the "abandon ... about" phrase; identifiers computed independently.
const std::string kSignetSegwit = "tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl";
// The three segwit texts share one key hash. Their tb, bcrt and bc prefixes tie each to a single
// network.
const std::string kRegtestSegwit = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";
const std::string kMainSegwit = "bc1q6rz28mcfaxtmd6v789l9rrlrusdprr9p276ldv";
// Base58 test addresses share their version bytes across signet and regtest, so these are accepted
// on both networks.
const std::string kTestP2pkh = "mzYpQmSAGYWWyTLiLGbGaG8T3rHdjNcV11";
const std::string kTestP2sh = "2NCH66zmecstzVJC5QvuMnvGKYjBp5ZwdSP";
const std::string kMainP2pkh = "1L2s7iMBTX5GCLs6chctkLv8BrgvnSnvfQ";
const std::string kMainP2sh = "3Lit3Fqd1RPeHWZXjoHVAyH4LNyeKZJegu";
const std::string kTpub =
    "tpubDC8msFGeGuwnKG9Upg7DM2b4DaRqg3CUZa5g8v2SRQ6K4NSkxUgd7HsL2XVWbVm39yBA4LAxysQAm397zwQSQoQg"
    "ewGiYZqrA9DsP4zbQ1M";
// BIP32 test vector 1, chain m.
const std::string kXpub =
    "xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD265TM"
    "g7usUDFdp6W1EGMcet8";
// BIP84's root key: valid base58check, but the zpub version.
const std::string kZpub =
    "zpub6jftahH18ngZxLmXaKw3GSZzZsszmt9WqedkyZdezFtWRFBZqsQH5hyUmb4pCEeZGmVfQuP5bedXTB8is6fTv19U"
    "1GQRyQUKQGUTzyHACMF";
// A valid tpub whose text holds "pRiV".
const std::string kTpubWithPriv =
    "tpubDFd87GgwwqWpRiVdJgs1oo76dK48kg38f36Cq3mDpQxC2QaEwRvA1aDp2tzjWe6UcU8sJC5UCmTYVJGvrpXB7YY1"
    "eb89ZaxUqsRxcZc6vv9";

// Each detail follows the prefix 'watch-only import is invalid: ' in the error text.
constexpr const char* kNetworkMsg = "network must be regtest or signet";
constexpr const char* kSizeMsg = "empty or oversized source";
constexpr const char* kPrivateMsg = "private keys and private descriptors are not accepted";
constexpr const char* kBadXpubMsg = "invalid extended public key";
constexpr const char* kMainnetXpubMsg = "mainnet xpub is not accepted";
constexpr const char* kBadAddrDescMsg = "invalid addr descriptor";
constexpr const char* kAddrDescNetworkMsg = "descriptor belongs to another network";
constexpr const char* kWpkhMsg = "only wpkh(test xpub/0/*) descriptors are supported";
constexpr const char* kBadAddressMsg = "invalid bitcoin address";
constexpr const char* kAddressNetworkMsg = "address belongs to another network";
constexpr const char* kFormatMsg =
    "format does not match a supported address, test xpub, addr descriptor, or wpkh descriptor";
// A null pointer marks name refusals, which the check loop tells apart by pointer comparison.
constexpr const char* kInvalidRequest = nullptr;  // the plain "invalid signing request"

Result<PublicWalletInfo> build(std::string_view source, std::string_view format,
                               std::string_view network, std::string name = "Watch") {
    // Each build gets a fresh OsRandom.
    OsRandom random;
    return build_watch_only_wallet(source, format, network, std::move(name), random);
}

struct Accepted {
    const char* name;
    std::string source, format, network;
    const char* wallet_id;  // nullptr: not pinned here
};

TEST(WatchOnly, AcceptedSources) {
    const Accepted cases[] = {
        {"signet segwit with white space around", "\n  " + kSignetSegwit + " \t", "address",
         "signet", "5f7ec912ee6a4c10e89abac1945d452e"},
        {"signet segwit", kSignetSegwit, "address", "signet", "5f7ec912ee6a4c10e89abac1945d452e"},
        {"regtest segwit", kRegtestSegwit, "address", "regtest",
         "4b873116d15b9a4d983b91695b0646c2"},
        {"test P2PKH on signet", kTestP2pkh, "address", "signet",
         "d82c8e9b849eec7a3f46dbcd1e218eaf"},
        {"test P2PKH on regtest", kTestP2pkh, "address", "regtest",
         "4e8b8a413262e398d22e6115756620f0"},
        {"test P2SH on signet", kTestP2sh, "address", "signet", nullptr},
        {"test P2SH on regtest", kTestP2sh, "address", "regtest", nullptr},
        {"upper-case segwit", "TB1Q6RZ28MCFAXTMD6V789L9RRLRUSDPRR9PQCPVKL", "address", "signet",
         nullptr},
        {"tpub on signet", kTpub, "xpub", "signet", "0db48e269a6cccb47f1ac4a0d2f37049"},
        {"tpub on regtest", kTpub, "xpub", "regtest", "50e8078eea6296f433a3590c04905eaf"},
        {"addr descriptor", "addr(" + kSignetSegwit + ")", "descriptor", "signet", nullptr},
        {"addr descriptor on regtest", "addr(" + kRegtestSegwit + ")", "descriptor", "regtest",
         nullptr},
        {"addr descriptor with base58", "addr(" + kTestP2sh + ")", "descriptor", "regtest",
         nullptr},
        {"wpkh descriptor", "wpkh(" + kTpub + "/0/*)", "descriptor", "signet",
         "0983e0689e10f00cd673a682892f06b8"},
        {"wpkh descriptor with a further step", "wpkh(" + kTpub + "/1/0/*)", "descriptor",
         "regtest", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = build(c.source, c.format, c.network, "  My watch  ");
        ASSERT_TRUE(info) << info.error().to_string();
        // Unpinned cases still must give 32 characters below.
        if (c.wallet_id) {
            EXPECT_EQ(info->wallet_id, c.wallet_id);
        }
        EXPECT_EQ(info->wallet_id.size(), 32u);
        // The name is trimmed, so "  My watch  " is stored as "My watch".
        EXPECT_EQ(info->wallet_name, "My watch");
        EXPECT_EQ(info->watch_only_format, c.format);
        EXPECT_EQ(info->watch_only_network, c.network);
        EXPECT_EQ(info->watch_only_source, info->bitcoin_test_account);
        // The stored account text holds no blanks, even for the padded sources.
        EXPECT_EQ(info->bitcoin_test_account.find_first_of(" \t\n"), std::string::npos);
    }
}

TEST(WatchOnly, Description) {
    const auto info = build(" " + kTpub + "\n", "xpub", "regtest", "Cold");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->wallet_name, "Cold");
    // A watch-only wallet holds no keys, so all three key fields and the private address are empty
    // strings.
    EXPECT_EQ(info->wallet_identity_public_key, "");
    EXPECT_EQ(info->transaction_public_key, "");
    EXPECT_EQ(info->device_public_key, "");
    EXPECT_EQ(info->ombrevale_address, "");
    EXPECT_EQ(info->bitcoin_test_account, kTpub);
    EXPECT_EQ(info->protocol_version, 1);
    EXPECT_EQ(info->crypto_suite, "OMBREVALE-WATCH-ONLY-v1");
    // Unlike a full wallet, backup_verified starts true and every capability is false.
    EXPECT_TRUE(info->backup_verified);
    EXPECT_EQ(info->wallet_kind, WalletKind::WatchOnly);
    const auto& caps = info->capabilities;
    EXPECT_FALSE(caps.can_unlock || caps.can_sign || caps.can_authenticate ||
                 caps.can_bind_server || caps.can_withdraw);
    EXPECT_EQ(info->watch_only_source, kTpub);
    EXPECT_EQ(info->watch_only_format, "xpub");
    EXPECT_EQ(info->watch_only_network, "regtest");
}

struct Refused {
    const char* name;
    std::string source, format, network, wallet_name;
    const char* detail;  // after the prefix; kInvalidRequest for the name
};

TEST(WatchOnly, RefusalsInCheckOrder) {
    // at_limit is 4096 bytes. With blanks around it, the trimmed text passes the size test and
    // fails only as an xpub; one more byte fails the size test.
    const std::string at_limit(4096, 'a');
    // Networks are compared exactly, so 'Signet', a trailing blank, mainnet and testnet fail
    // first, ahead even of a blank source and an empty name. Trimming removes the ideographic
    // space, so that source counts as empty.
    const Refused cases[] = {
        // 1. network, checked before everything else
        {"capitalised network", kSignetSegwit, "address", "Signet", "W", kNetworkMsg},
        {"network with a blank", kSignetSegwit, "address", "signet ", "W", kNetworkMsg},
        {"mainnet", kMainSegwit, "address", "mainnet", "W", kNetworkMsg},
        {"testnet", kSignetSegwit, "address", "testnet", "W", kNetworkMsg},
        {"bad network before blank source", " ", "address", "", "", kNetworkMsg},
        // 2. size after trimming
        {"blank source", " \n\t\xE3\x80\x80", "address", "signet", "W", kSizeMsg},
        {"empty source", "", "xpub", "regtest", "W", kSizeMsg},
        {"4097 bytes", at_limit + "a", "xpub", "signet", "W", kSizeMsg},
        {"4096 bytes pass the size test", "  " + at_limit + "\n", "xpub", "signet", "W",
         kBadXpubMsg},
        // 3. private material, any letter case, before the format
        {"xprv",
         "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kej"
         "MRNNU3TGtRBeJgk33yuGBxrMPHi",
         "xpub", "signet", "W", kPrivateMsg},
        {"tprv in capitals", "TPRV8ZgxMBicQKsPd", "xpub", "signet", "W", kPrivateMsg},
        {"prv( descriptor", "wpkh(prv(x)/0/*)", "descriptor", "signet", "W", kPrivateMsg},
        {"valid tpub holding pRiV", kTpubWithPriv, "xpub", "signet", "W", kPrivateMsg},
        {"private marker with an unknown format", "PrIv", "other", "regtest", "W", kPrivateMsg},
        // 4. xpub
        {"not a key", "tpubnonsense", "xpub", "signet", "W", kBadXpubMsg},
        {"other version bytes", kZpub, "xpub", "signet", "W", kBadXpubMsg},
        {"address as xpub", kSignetSegwit, "xpub", "signet", "W", kBadXpubMsg},
        {"mainnet xpub", kXpub, "xpub", "signet", "W", kMainnetXpubMsg},
        {"mainnet xpub on regtest", kXpub, "xpub", "regtest", "W", kMainnetXpubMsg},
        // 4. descriptor: addr(...)
        {"empty addr", "addr()", "descriptor", "signet", "W", kBadAddrDescMsg},
        {"addr of nonsense", "addr(tb1qqqqq)", "descriptor", "signet", "W", kBadAddrDescMsg},
        {"addr of a signet address on regtest", "addr(" + kSignetSegwit + ")", "descriptor",
         "regtest", "W", kAddrDescNetworkMsg},
        {"addr of a mainnet address", "addr(" + kMainP2pkh + ")", "descriptor", "signet", "W",
         kAddrDescNetworkMsg},
        // 4. descriptor: wpkh(...)
        {"wpkh ending /1/*", "wpkh(" + kTpub + "/1/*)", "descriptor", "signet", "W", kWpkhMsg},
        {"wpkh without a path", "wpkh(" + kTpub + ")", "descriptor", "signet", "W", kWpkhMsg},
        {"wpkh with key origin", "wpkh([d34db33f/84'/1'/0']" + kTpub + "/0/*)", "descriptor",
         "signet", "W", kWpkhMsg},
        {"wpkh of nothing", "wpkh()", "descriptor", "signet", "W", kWpkhMsg},
        {"wpkh of an address", "wpkh(" + kSignetSegwit + "/0/*)", "descriptor", "signet", "W",
         kWpkhMsg},
        {"wpkh of a mainnet key", "wpkh(" + kXpub + "/0/*)", "descriptor", "signet", "W",
         kMainnetXpubMsg},
        {"wpkh of a mainnet key, bad ending", "wpkh(" + kXpub + "/1/*)", "descriptor", "signet",
         "W", kWpkhMsg},
        // 4. descriptor: other forms
        {"descriptor checksum", "wpkh(" + kTpub + "/0/*)#8zl0zxma", "descriptor", "signet", "W",
         kFormatMsg},
        {"WPKH in capitals", "WPKH(" + kTpub + "/0/*)", "descriptor", "signet", "W", kFormatMsg},
        {"ADDR in capitals", "ADDR(" + kSignetSegwit + ")", "descriptor", "signet", "W",
         kFormatMsg},
        {"pkh descriptor", "pkh(" + kTpub + ")", "descriptor", "signet", "W", kFormatMsg},
        {"shorter than 5 bytes", "addr", "descriptor", "signet", "W", kFormatMsg},
        {"addr( alone", "addr(", "descriptor", "signet", "W", kFormatMsg},
        // 4. address
        {"not an address", "hello", "address", "signet", "W", kBadAddressMsg},
        {"mixed-case segwit", "tb1Q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkl", "address", "signet",
         "W", kBadAddressMsg},
        {"bad checksum", "tb1q6rz28mcfaxtmd6v789l9rrlrusdprr9pqcpvkm", "address", "signet", "W",
         kBadAddressMsg},
        {"signet segwit on regtest", kSignetSegwit, "address", "regtest", "W", kAddressNetworkMsg},
        {"regtest segwit on signet", kRegtestSegwit, "address", "signet", "W", kAddressNetworkMsg},
        {"mainnet segwit", kMainSegwit, "address", "signet", "W", kAddressNetworkMsg},
        {"mainnet P2PKH on signet", kMainP2pkh, "address", "signet", "W", kAddressNetworkMsg},
        {"mainnet P2PKH on regtest", kMainP2pkh, "address", "regtest", "W", kAddressNetworkMsg},
        {"mainnet P2SH on regtest", kMainP2sh, "address", "regtest", "W", kAddressNetworkMsg},
        // 4. format
        {"capitalised format", kSignetSegwit, "Address", "signet", "W", kFormatMsg},
        {"unknown format", kTpub, "tpub", "signet", "W", kFormatMsg},
        {"empty format", kTpub, "", "signet", "W", kFormatMsg},
        // the name, examined last
        {"empty name", kSignetSegwit, "address", "signet", "", kInvalidRequest},
        {"blank name", kSignetSegwit, "address", "signet", " \t\xE3\x80\x80", kInvalidRequest},
        {"65 characters", kSignetSegwit, "address", "signet", std::string(65, 'n'),
         kInvalidRequest},
        {"bad source before bad name", kSignetSegwit, "address", "regtest", "", kAddressNetworkMsg},
    };
    // A name refusal expects the bare InvalidSigningRequest text. Every other refusal expects the
    // import kind plus the prefixed detail, and a bad source outranks a bad name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = build(c.source, c.format, c.network, c.wallet_name);
        ASSERT_FALSE(info);
        if (c.detail == kInvalidRequest) {
            EXPECT_EQ(info.error(), SecurityError(ErrorKind::InvalidSigningRequest));
            EXPECT_EQ(info.error().to_string(), "invalid signing request");
        } else {
            EXPECT_EQ(info.error().kind(), ErrorKind::InvalidWatchOnlyImport);
            EXPECT_EQ(info.error().to_string(),
                      std::string("watch-only import is invalid: ") + c.detail);
        }
    }
}

TEST(WatchOnly, NameOfSixtyFourCharactersIsAccepted) {
    std::string name;
    // The limit counts characters, not bytes: 64 two-byte characters make 128 bytes and pass,
    // while 65 ASCII letters fail.
    for (int i = 0; i < 64; ++i) name += "\xC3\xA9";  // 64 characters, 128 bytes
    const auto info = build(kSignetSegwit, "address", "signet", name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->wallet_name, name);
}

TEST(WatchOnly, SourceDigestIsSha256OfTheText) {
    // Only the first and last of the 32 digest bytes are compared with the known SHA-256 digest of
    // "abc".
    const auto digest = watch_only_source_digest("abc");
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
}  // namespace ombrevale
