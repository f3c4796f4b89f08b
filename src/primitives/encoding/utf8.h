// UTF-8 decoding, validation and the Unicode White_Space set, for texts the
// user types (passwords, recovery phrases, names).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ombrevale::encoding {

// One Unicode scalar value and the number of bytes its encoding took (1-4).
struct DecodedScalar {
    char32_t value;
    std::size_t length;
};

// Decodes the scalar value at the start of text. nullopt when text is empty
// or begins with a malformed sequence: a stray continuation byte, a truncated
// sequence, an overlong form, a surrogate (U+D800-U+DFFF) or a value above
// U+10FFFF. Only the shortest form of each scalar value is accepted.
std::optional<DecodedScalar> utf8_decode_next(std::string_view text);

// True when the whole text is well-formed UTF-8 by the rules above.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Number of Unicode scalar values in text; nullopt when it is not valid UTF-8.
std::optional<std::size_t> utf8_scalar_count(std::string_view text);

// True for exactly the 25 code points of Unicode's White_Space property:
// U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000 (not U+180E nor U+200B).
[[nodiscard]] bool is_unicode_white_space(char32_t c);

// text without its leading and trailing White_Space. Bytes that do not begin
// a well-formed sequence count as non-space and are kept; callers that need
// valid text check it with is_valid_utf8 first. The result views text.
std::string_view utf8_trim(std::string_view text);

// The non-empty runs of text between White_Space (so leading, trailing and
// repeated White_Space yield no empty pieces). Malformed bytes as for
// utf8_trim. The pieces view text.
std::vector<std::string_view> utf8_split_white_space(std::string_view text);

}  // namespace ombrevale::encoding
