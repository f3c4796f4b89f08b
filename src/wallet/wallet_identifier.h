// Wallet identifiers: 32 lowercase hexadecimal digits, the first 16 bytes of
// SHA-256 over 32 bytes (a full wallet's identity public key, or the digest of
// a watch-only wallet's network and source).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ombrevale {

// The first 16 bytes of SHA-256 of `bytes`, as 32 lowercase hexadecimal digits.
std::string sha256_hex_of_32_bytes(std::span<const std::uint8_t, 32> bytes);

// True when `id` has the shape of the wallet service's wallet identifier:
// exactly 36 bytes, each '-' or an ASCII hexadecimal digit of either case
// (the hyphens may stand anywhere).
[[nodiscard]] bool is_server_wallet_id(std::string_view id);

}  // namespace ombrevale
