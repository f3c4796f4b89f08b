/*
 * Tests address parsing, rendering and script derivation for segwit and base58 addresses, using
 * the shared bech32 vector file and fixed cases. Each address from parse_address has its type,
 * prefix, script and text checked, and re-parsing address_text proves that rendering round-trips.
 * Network tests check which networks each prefix serves, through both address_belongs_to and the
 * network-restricted parse_address overload.
 */
#include "primitives/bitcoin/address.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::load_vectors;
using testing::unhex;

constexpr Network kAllNetworks[] = {Network::Mainnet, Network::Testnet, Network::Signet,
                                    Network::Regtest};

// Casts through unsigned char so tolower never receives a negative char value.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Decodes hex into the start of a zero-filled KeyHash; the 40-digit hashes used here give 20
// bytes.
KeyHash key_hash(std::string_view hex) {
    KeyHash out{};
    const auto bytes = unhex(hex);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

TEST(Address, PublishedValidAddressesGiveTheirScriptsAndLowerCaseText) {
    const auto vectors = load_vectors("bech32-vectors.json");
    // Each vector item is a pair, with the address text first and the expected scriptPubKey hex
    // second; mixed- or upper-case input must render back in lower case.
    for (const auto& v : vectors["valid_address"].items()) {
        const std::string& text = v.items()[0].str();
        SCOPED_TRACE(text);
        const auto address = parse_address(text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->type(), AddressType::Segwit);
        EXPECT_EQ(address_script(*address), unhex(v.items()[1].str()));
        EXPECT_EQ(address_text(*address), lower(text));
        EXPECT_EQ(parse_address(address_text(*address)), address);
    }
}

TEST(Address, PublishedInvalidAddressesAreRefused) {
    const auto vectors = load_vectors("bech32-vectors.json");
    for (const char* list : {"invalid_address", "bip173_invalid_address"}) {
        for (const auto& v : vectors[list].items()) {
            // These lists hold objects with address and reason fields rather than pairs.
            SCOPED_TRACE(v["address"].str() + ": " + v["reason"].str());
            EXPECT_FALSE(parse_address(v["address"].str()));
        }
    }
}

// BIP173's list predates BIP350: its version 1+ entries carry a bech32
// checksum, which is now invalid; its version 0 entries stay valid.
TEST(Address, Bip173ValidListHoldsOnlyForVersionZero) {
    const auto vectors = load_vectors("bech32-vectors.json");
    int refused = 0;
    for (const auto& v : vectors["bip173_valid_address"].items()) {
        const std::string& text = v.items()[0].str();
        SCOPED_TRACE(text);
        // "1q" marks witness version 0, since '1' is the bech32 separator and 'q' encodes the
        // value 0.
        const bool version0 = lower(text).find("1q") != std::string::npos;
        const auto address = parse_address(text);
        EXPECT_EQ(address.has_value(), version0);
        if (address) {
            EXPECT_EQ(address_script(*address), unhex(v.items()[1].str()));
        }
        refused += address ? 0 : 1;
    }
    // Exactly three entries in the list use versions above 0 and must be refused.
    EXPECT_EQ(refused, 3);
}

TEST(Address, Base58AddressesOfEachVersion) {
    // One hash lies behind all four addresses, so only the version byte differs between cases.
    const auto hash = key_hash("751e76e8199196d454941c45d1b3a323f1433bd6");
    const struct {
        const char* text;
        AddressType type;
        AddressPrefix prefix;
        const char* script;
    } cases[] = {
        {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", AddressType::P2pkh, AddressPrefix::Main,
         "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac"},
        {"3CNHUhP3uyB9EUtRLsmvFUmvGdjGdkTxJw", AddressType::P2sh, AddressPrefix::Main,
         "a914751e76e8199196d454941c45d1b3a323f1433bd687"},
        {"mrCDrCybB6J1vRfbwM5hemdJz73FwDBC8r", AddressType::P2pkh, AddressPrefix::Test,
         "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac"},
        {"2N3vVYSK5XRgVSGWy21PnsRmBUywSQNdCsf", AddressType::P2sh, AddressPrefix::Test,
         "a914751e76e8199196d454941c45d1b3a323f1433bd687"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = parse_address(c.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->type(), c.type);
        EXPECT_EQ(address->prefix(), c.prefix);
        // P2PKH scripts wrap the hash as 76 a9 14 … 88 ac, and P2SH scripts as a9 14 … 87.
        EXPECT_EQ(address_script(*address), unhex(c.script));
        EXPECT_EQ(address_text(*address), c.text);
        // The test prefix is rebuilt from Regtest, which shares that prefix with testnet and
        // signet, as the next test shows.
        const Network network =
            c.prefix == AddressPrefix::Main ? Network::Mainnet : Network::Regtest;
        EXPECT_EQ(base58_address(network, c.type, hash), *address);
    }
    // Version 0x01 with a valid checksum, a bad checksum, and a 20-byte payload.
    EXPECT_FALSE(parse_address("b1sYGBu5FKdxkL5FCSeJygmkchViYCqAq"));
    EXPECT_FALSE(parse_address("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMJ"));
    EXPECT_FALSE(parse_address("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa1"));
}

TEST(Address, NetworkRulesOfEachPrefix) {
    struct Case {
        const char* text;
        bool mainnet, testnet, signet, regtest;
    };
    // tb1 serves testnet and signet, bcrt1 serves only regtest, and base58 test prefixes serve all
    // three non-main networks.
    const Case cases[] = {
        {"bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", true, false, false, false},
        {"tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", false, true, true, false},
        {"bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080", false, false, false, true},
        {"1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", true, false, false, false},
        {"3CNHUhP3uyB9EUtRLsmvFUmvGdjGdkTxJw", true, false, false, false},
        {"mrCDrCybB6J1vRfbwM5hemdJz73FwDBC8r", false, true, true, true},
        {"2N3vVYSK5XRgVSGWy21PnsRmBUywSQNdCsf", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = parse_address(c.text);
        ASSERT_TRUE(address);
        const bool expected[] = {c.mainnet, c.testnet, c.signet, c.regtest};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(address_belongs_to(*address, kAllNetworks[i]), expected[i]);
            // The network-restricted parse must accept exactly where address_belongs_to says yes.
            EXPECT_EQ(parse_address(c.text, kAllNetworks[i]).has_value(), expected[i]);
        }
    }
}

TEST(Address, TheLongestSegwitAddressRoundTrips) {
    // Version 16 with 40 bytes gives 320 bits, exactly 64 five-bit characters, and 5 + 1 + 64 + 6
    // = 76.
    const auto program = std::vector<std::uint8_t>(40, 7);
    const auto address = segwit_address(Network::Regtest, 16, program);
    ASSERT_TRUE(address);
    const std::string text = address_text(*address);
    EXPECT_EQ(text.size(), 76u);  // "bcrt1", the version, 64 program characters, checksum
    EXPECT_EQ(parse_address(text), address);
}

TEST(Address, SegwitProgramSizeRules) {
    // 41 bytes, so every size tried, up to the too-long 41, can be cut from one buffer.
    const std::vector<std::uint8_t> bytes(41, 1);
    const auto ok = [&](std::uint8_t version, std::size_t size) {
        return segwit_address(Network::Mainnet, version, std::span(bytes).first(size)).has_value();
    };
    // Version 0 takes only 20- or 32-byte programs, versions 1 to 16 take 2 to 40 bytes, and
    // version 17 is out of range.
    EXPECT_TRUE(ok(0, 20));
    EXPECT_TRUE(ok(0, 32));
    EXPECT_FALSE(ok(0, 21));
    EXPECT_FALSE(ok(0, 40));
    EXPECT_TRUE(ok(1, 2));
    EXPECT_TRUE(ok(16, 40));
    EXPECT_FALSE(ok(1, 1));
    EXPECT_FALSE(ok(1, 41));
    EXPECT_FALSE(ok(17, 20));
}

TEST(Address, P2wpkhAddressAndScriptOfAKeyHash) {
    const auto hash = key_hash("751e76e8199196d454941c45d1b3a323f1433bd6");
    // The script is 0x00, then a 20-byte push (0x14) of the hash, and it is the same on every
    // network.
    const auto script = unhex("0014751e76e8199196d454941c45d1b3a323f1433bd6");
    EXPECT_EQ(p2wpkh_script(hash), script);
    const struct {
        Network network;
        const char* text;
    } cases[] = {
        {Network::Mainnet, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"},
        {Network::Testnet, "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"},
        {Network::Signet, "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"},
        {Network::Regtest, "bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080"},
    };
    // Signet renders the same tb1 text as testnet, yet each address must still belong to its own
    // network.
    for (const auto& c : cases) {
        const Address address = p2wpkh_address(c.network, hash);
        EXPECT_EQ(address_text(address), c.text);
        EXPECT_EQ(address_script(address), script);
        EXPECT_TRUE(address_belongs_to(address, c.network));
    }
}

}  // namespace
}  // namespace ombrevale::btc
