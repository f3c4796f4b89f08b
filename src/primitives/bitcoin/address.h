// Bitcoin addresses: base58check P2PKH and P2SH, and segwit addresses (BIP173
// bech32 for version 0, BIP350 bech32m for versions 1 to 16), with the
// network rules of their prefixes and their output scripts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/bitcoin/network.h"

namespace ombrevale::btc {

enum class AddressType : std::uint8_t { P2pkh, P2sh, Segwit };

// The prefix family an address carries. Main: "bc", versions 0x00 and 0x05.
// Test: "tb", versions 0x6f and 0xc4. Regtest: "bcrt" (segwit only; regtest
// base58 addresses carry the Test versions).
enum class AddressPrefix : std::uint8_t { Main, Test, Regtest };

using KeyHash = std::array<std::uint8_t, 20>;

// A valid address. Only the functions below make one, so every value obeys
// the rules of its type: a 20-byte hash for P2PKH and P2SH; for segwit a
// version 0 to 16 and a program of 20 or 32 bytes (version 0) or 2 to 40
// bytes (versions 1 to 16).
class Address {
  public:
    AddressType type() const { return type_; }
    AddressPrefix prefix() const { return prefix_; }
    // The witness version of a segwit address; 0 for P2PKH and P2SH.
    std::uint8_t witness_version() const { return version_; }
    // The 20-byte hash of a P2PKH or P2SH address, or the witness program.
    std::span<const std::uint8_t> program() const { return {program_.data(), size_}; }

    bool operator==(const Address&) const = default;

  private:
    friend class AddressFactory;  // the one place that builds addresses, in address.cpp
    Address() = default;

    AddressType type_ = AddressType::P2pkh;
    AddressPrefix prefix_ = AddressPrefix::Main;
    std::uint8_t version_ = 0;
    std::uint8_t size_ = 0;
    std::array<std::uint8_t, 40> program_{};
};

// Parses an address of any of the networks. Segwit text is accepted in either
// letter case, never mixed, at most 90 characters, with the hrp "bc", "tb" or
// "bcrt", and must use bech32 for version 0 and bech32m for versions 1 to 16
// with a program of valid size and zero padding. Base58 text must carry a
// valid checksum, a 21-byte payload and one of the versions 0x00, 0x05, 0x6f,
// 0xc4. nullopt for anything else.
std::optional<Address> parse_address(std::string_view text);

// True when the address is valid on the network: a segwit address when its
// hrp is the network's (so a testnet address is valid on signet and the
// reverse); a base58 address when it has the Main versions on mainnet and the
// Test versions on the three test networks.
[[nodiscard]] bool address_belongs_to(const Address& address, Network network);

// parse_address, then nullopt unless the address belongs to the network.
std::optional<Address> parse_address(std::string_view text, Network network);

// The canonical text: base58check, or lower-case bech32/bech32m.
std::string address_text(const Address& address);

// The output script (scriptPubKey) that pays the address: P2PKH
// OP_DUP OP_HASH160 <20> OP_EQUALVERIFY OP_CHECKSIG; P2SH OP_HASH160 <20>
// OP_EQUAL; segwit OP_n <program>.
std::vector<std::uint8_t> address_script(const Address& address);

// A P2PKH or P2SH address (type must be one of them; Segwit aborts) with the
// network's base58 version.
Address base58_address(Network network, AddressType type, const KeyHash& hash);

// A segwit address with the network's hrp. nullopt when the version is above
// 16 or the program size breaks the rules of its version.
std::optional<Address> segwit_address(Network network, std::uint8_t version,
                                      std::span<const std::uint8_t> program);

// The P2WPKH address (segwit version 0) of a 20-byte public-key hash.
Address p2wpkh_address(Network network, const KeyHash& key_hash);

// The P2WPKH output script: OP_0 <20-byte key hash>.
std::vector<std::uint8_t> p2wpkh_script(const KeyHash& key_hash);

}  // namespace ombrevale::btc
