// Test-only: the BIP32 serialisation of a private extended key, which the
// library never writes, to compare derived keys with published xprv texts.
#pragma once

#include <cstdint>
#include <vector>

#include "primitives/bitcoin/bip32.h"

namespace ombrevale::testing {

inline constexpr std::uint32_t kXprvVersion = 0x0488ADE4;

// The 78-byte payload: version, depth, parent fingerprint, child number,
// chain code, 0x00 and the secret key.
std::vector<std::uint8_t> private_key_payload(const btc::ExtendedPrivateKey& key,
                                              std::uint32_t version = kXprvVersion);

}  // namespace ombrevale::testing
