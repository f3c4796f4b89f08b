// Bitcoin's composite hashes.
#pragma once

#include <span>

#include "primitives/crypto/hash.h"

namespace ombrevale::btc {

// SHA-256 applied twice.
crypto::Sha256Digest double_sha256(std::span<const std::uint8_t> data);
// RIPEMD-160 of SHA-256.
crypto::Ripemd160Digest hash160(std::span<const std::uint8_t> data);

}  // namespace ombrevale::btc
