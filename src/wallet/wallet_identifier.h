// Wallet identifiers: 32 lowercase hexadecimal digits, the first 16 bytes of
// SHA-256 over 32 bytes (a full wallet's identity public key, or the digest of
// a watch-only wallet's network and source).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ombrevale {

// The first 16 bytes of SHA-256 of `bytes`, as 32 lowercase hexadecimal digits.
std::string sha256_hex_of_32_bytes(std::span<const std::uint8_t, 32> bytes);

}  // namespace ombrevale
