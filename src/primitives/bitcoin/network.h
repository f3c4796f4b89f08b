// The Bitcoin networks. Testnet and signet share every prefix ("tb", the test
// base58 versions and the test extended-key versions); regtest shares the
// base58 and extended-key versions with them but has its own segwit prefix
// "bcrt" (address.h holds the address rules).
#pragma once

#include <cstdint>

namespace ombrevale::btc {

enum class Network : std::uint8_t { Mainnet, Testnet, Signet, Regtest };

// Which version family a base58 address or extended key carries.
enum class KeyKind : std::uint8_t { Main, Test };

// Main on mainnet, Test on the three test networks.
constexpr KeyKind key_kind(Network network) {
    return network == Network::Mainnet ? KeyKind::Main : KeyKind::Test;
}

}  // namespace ombrevale::btc
