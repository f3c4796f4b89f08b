// Base58 and Base58Check, as Bitcoin writes addresses and extended keys:
// alphabet 123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz, each
// leading zero byte written as "1", Base58Check appending the first 4 bytes of
// double SHA-256 of the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::btc {

// Base58 text of any bytes (empty input gives empty text).
std::string base58_encode(std::span<const std::uint8_t> bytes);

// Decodes Base58 text whose result is at most max_size bytes. nullopt for a
// character outside the alphabet (white space included) or a result longer
// than max_size. The bound also bounds the work, which grows with the square
// of the length.
std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text, std::size_t max_size);

// Base58 text of payload followed by its 4-byte checksum.
std::string base58check_encode(std::span<const std::uint8_t> payload);

// The payload of Base58Check text whose payload is at most max_payload_size
// bytes. nullopt when base58_decode refuses, the decoded bytes are shorter
// than the checksum, or the checksum does not match.
std::optional<std::vector<std::uint8_t>> base58check_decode(std::string_view text,
                                                            std::size_t max_payload_size);

}  // namespace ombrevale::btc
