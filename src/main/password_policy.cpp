#include "main/password_policy.h"

#include <unicode/uchar.h>

#include <cstddef>

#include "primitives/encoding/utf8.h"
#include "primitives/secure_memory.h"

namespace ombrevale::shell {
namespace {

constexpr std::size_t kMinScalars = 12;
constexpr std::size_t kMaxScalars = 128;

UChar32 icu(char32_t c) {
    return static_cast<UChar32>(c);
}

bool is_uppercase_letter(char32_t c) {
    return u_charType(icu(c)) == U_UPPERCASE_LETTER;
}

bool is_decimal_digit(char32_t c) {
    return u_charType(icu(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// The 32 printable ASCII characters that are neither letters nor digits;
// the space is not one of them.
bool is_ascii_punctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Letters, marks and decimal digits of any script.
bool is_letter_mark_or_digit(char32_t c) {
    return (U_GET_GC_MASK(icu(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

// Characters that look like nothing or like a picture, which a user cannot
// be sure to type again the same way: default-ignorables (joiners, variation
// selectors, the combining grapheme joiner), pictographs and the combining
// enclosing keycap, which is a mark and so would pass as a letter otherwise.
bool is_invisible_or_pictograph(char32_t c) {
    return u_hasBinaryProperty(icu(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(icu(c), UCHAR_EXTENDED_PICTOGRAPHIC) || c == 0x20E3;
}

// Emoji outside ASCII: the ASCII digits, '#' and '*' carry the Emoji
// property too (as keycap bases) and stay allowed.
bool is_non_ascii_emoji(char32_t c) {
    return c >= 0x80 && u_hasBinaryProperty(icu(c), UCHAR_EMOJI);
}

bool is_allowed_non_punctuation(char32_t c) {
    return is_letter_mark_or_digit(c) && !is_invisible_or_pictograph(c) && !is_non_ascii_emoji(c);
}

// Answers whether pred holds for some scalar value of text, which must be
// valid UTF-8 (the length rule checks that first); decoding stops at the
// first malformed byte as if the text ended there.
template <class Pred>
bool any_scalar(std::string_view text, Pred pred) {
    while (!text.empty()) {
        const auto scalar = encoding::utf8_decode_next(text);
        if (!scalar) return false;
        if (pred(scalar->value)) return true;
        text.remove_prefix(scalar->length);
    }
    return false;
}

// The policy's rules in their fixed order; the first that fails refuses.
bool meets_policy(std::string_view password) {
    const auto count = encoding::utf8_scalar_count(password);
    if (!count || *count < kMinScalars || *count > kMaxScalars) return false;
    if (!any_scalar(password, is_uppercase_letter)) return false;
    if (!any_scalar(password, is_decimal_digit)) return false;
    if (!any_scalar(password, is_ascii_punctuation)) return false;
    return !any_scalar(password, [](char32_t c) {
        return !is_ascii_punctuation(c) && !is_allowed_non_punctuation(c);
    });
}

}  // namespace

Expected<void, std::string> check_password_policy(std::string_view password,
                                                  std::string_view confirmation) {
    if (!meets_policy(password)) return unexpected(std::string(kPasswordPolicyInvalid));
    if (!ct_equal(password, confirmation))
        return unexpected(std::string(kPasswordConfirmationMismatch));
    return {};
}

}  // namespace ombrevale::shell
