// Hexadecimal: written lowercase, high nibble first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::encoding {

std::string hex_lower(std::span<const std::uint8_t> bytes);
// Accepts either letter case; nullopt on odd length or a non-hex character.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);
// Only lowercase digits are accepted (pinned keys, identifiers).
std::optional<std::vector<std::uint8_t>> hex_decode_lower(std::string_view text);
// True when text is exactly `length` characters, each one of 0-9 and a-f.
[[nodiscard]] bool is_lower_hex(std::string_view text, std::size_t length);

}  // namespace ombrevale::encoding
