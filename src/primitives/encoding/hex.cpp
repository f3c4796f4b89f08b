/*
 * Encodes bytes as lowercase hex and decodes hex strictly. An odd length or any non-digit makes
 * decoding return nullopt, and the lowercase-only variant also rejects A-F. Both decoders share
 * one loop that differs only in whether nibble accepts upper-case letters.
 */
#include "primitives/encoding/hex.h"

namespace ombrevale::encoding {
namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

// Value of one hexadecimal digit, or -1; upper-case letters only when allowed.
int nibble(char c, bool allow_upper) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (allow_upper && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text, bool allow_upper) {
    if (text.size() % 2 != 0) return std::nullopt;
    // The output is sized up front from the text length, so empty text decodes to an empty vector
    // rather than nullopt.
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(text[2 * i], allow_upper);
        const int lo = nibble(text[2 * i + 1], allow_upper);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example, "a3" gives hi 10 and lo 3, which makes the byte 0xA3.
        out[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    return out;
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // For example, 0xA3 gives index 10 for 'a', then 3 for '3'.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
    return decode(text, true);
}

std::optional<std::vector<std::uint8_t>> hex_decode_lower(std::string_view text) {
    return decode(text, false);
}

bool is_hex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (const char c : text)
        if (!is_hex_digit(c)) return false;
    return true;
}

bool is_lower_hex(std::string_view text, std::size_t length) {
    // Unlike hex_decode, this rejects upper-case letters, because nibble is called with
    // allow_upper false.
    if (text.size() != length) return false;
    for (const char c : text)
        if (nibble(c, false) < 0) return false;
    return true;
}

}  // namespace ombrevale::encoding
