/*
 * Decodes UTF-8 one scalar value at a time and builds validation, counting, trimming and splitting
 * on that single decoder. Trimming and splitting walk the text in units from next_unit. In that
 * walk a malformed byte advances by one byte and counts as non-space, so the walk always moves
 * forward. Both return views into the caller's text.
 */
#include "primitives/encoding/utf8.h"

namespace ombrevale::encoding {
namespace {

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Splits text into units: a well-formed scalar value, or a single malformed
// byte, and tells whether the unit is White_Space.
struct Unit {
    std::size_t length;
    bool space;
};

Unit next_unit(std::string_view text) {
    const auto scalar = utf8_decode_next(text);
    // A malformed start is treated as a one-byte non-space unit.
    if (!scalar) return {1, false};
    return {scalar->length, is_unicode_white_space(scalar->value)};
}

}  // namespace

std::optional<DecodedScalar> utf8_decode_next(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return DecodedScalar{b0, 1};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        // For example, C3 A9 starts with value 0x03, and its continuation then gives (3 << 6) |
        // 0x29 = 0xE9 with length 2.
        length = 2, value = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, value = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;  // continuation byte or 0xF8-0xFF
    }
    // The length is checked before any continuation byte is read, so a truncated sequence never
    // reads past the end of text.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!is_continuation(b)) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    // The checks reject overlong, surrogate and out-of-range values. C0 80 decodes to 0, below min
    // 0x80. ED A0 80 decodes to 0xD800, a surrogate. F4 90 80 80 decodes to 0x110000, above the
    // maximum.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return DecodedScalar{value, length};
}

bool is_valid_utf8(std::string_view text) {
    return utf8_scalar_count(text).has_value();
}

std::optional<std::size_t> utf8_scalar_count(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        const auto scalar = utf8_decode_next(text);
        if (!scalar) return std::nullopt;
        text.remove_prefix(scalar->length);
        ++count;
    }
    return count;
}

bool is_unicode_white_space(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The default range covers the eleven spaces U+2000 to U+200A.
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view utf8_trim(std::string_view text) {
    // One forward pass: keep from the first to the end of the last non-space unit.
    std::size_t begin = text.size();
    // begin starts at text.size() as a "no non-space unit yet" mark. With "  ab " it ends as begin
    // 2, end 4, giving "ab"; all-space text leaves begin >= end and yields an empty view.
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Unit unit = next_unit(text.substr(at));
        if (!unit.space) {
            if (begin == text.size()) begin = at;
            end = at + unit.length;
        }
        at += unit.length;
    }
    return begin < end ? text.substr(begin, end - begin) : text.substr(0, 0);
}

std::vector<std::string_view> utf8_split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    bool in_piece = false;
    for (std::size_t at = 0; at < text.size();) {
        const Unit unit = next_unit(text.substr(at));
        // A piece is closed when the first space after it is seen. For example, " a  b" gives "a"
        // here, and the trailing "b" is added after the loop.
        if (unit.space && in_piece) pieces.push_back(text.substr(start, at - start));
        if (!unit.space && !in_piece) start = at;
        in_piece = !unit.space;
        at += unit.length;
    }
    if (in_piece) pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace ombrevale::encoding
