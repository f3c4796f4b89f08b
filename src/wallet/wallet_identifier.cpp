/*
 * Derives wallet identifiers as the first 16 bytes of a SHA-256 digest in lowercase hex, and
 * checks text for the 36-character shape of the service's identifiers, which the vault's 32-digit
 * identifiers never match.
 */
#include "wallet/wallet_identifier.h"

#include <algorithm>

#include "primitives/crypto/hash.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {

std::string sha256_hex_of_32_bytes(std::span<const std::uint8_t, 32> bytes) {
    const auto digest = crypto::sha256(std::span<const std::uint8_t>(bytes));
    return encoding::hex_lower(std::span<const std::uint8_t>(digest).first(16));
}

bool is_server_wallet_id(std::string_view id) {
    return id.size() == 36 && std::all_of(id.begin(), id.end(), [](char c) {
               return c == '-' || encoding::is_hex_digit(c);
           });
}

}  // namespace ombrevale
