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
// True for 0-9, a-f and A-F.
[[nodiscard]] constexpr bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// True when text is exactly `length` hexadecimal digits of either case.
[[nodiscard]] bool is_hex(std::string_view text, std::size_t length);
// True when text is exactly `length` characters, each one of 0-9 and a-f.
[[nodiscard]] bool is_lower_hex(std::string_view text, std::size_t length);

}  // namespace ombrevale::encoding
