#include "entry.h"

#include <limits>

namespace ombrevale::consent {

namespace {

bool is_wide_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

struct Parsed {
    std::uint64_t value = 0;  // saturated at `max` on overflow
    bool negative = false;
    bool overflow = false;
    std::size_t end = 0;  // index after the last character read; 0 when no digits
};

// The shared part of wcstoul and wcstoull in base 10.
Parsed parse_decimal(std::u16string_view text, std::uint64_t max) {
    Parsed p;
    std::size_t i = 0;
    while (i < text.size() && is_wide_space(text[i])) ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        p.negative = text[i] == u'-';
        ++i;
    }
    const std::size_t digits_start = i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - u'0');
        if (p.overflow || p.value > (max - digit) / 10) {
            p.overflow = true;
            continue;
        }
        p.value = p.value * 10 + digit;
    }
    if (i == digits_start) return Parsed{};  // no conversion: nothing read
    p.end = i;
    return p;
}

std::uint64_t apply_sign(const Parsed& p, std::uint64_t max) {
    if (p.overflow) return max;
    if (!p.negative) return p.value;
    return (max - p.value + 1) & max;  // negation modulo max + 1
}

}  // namespace

std::uint32_t wide_to_ulong32(std::u16string_view text) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(apply_sign(parse_decimal(text, max), max));
}

bool ui_level_is_full(bool read_succeeded, std::u16string_view value) {
    if (!read_succeeded || value.size() >= kUiLevelBufferChars) return false;
    return wide_to_ulong32(value) >= 5;
}

std::optional<std::uint64_t> nsis_parent_handle(const std::vector<std::u16string>& args) {
    if (args.size() != 4 || args[1] != u"--nsis" || args[2] != u"--parent") return std::nullopt;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const Parsed p = parse_decimal(args[3], max);
    // wcstoull leaves the end at the start when it reads no digits, so only
    // an empty item is "wholly consumed" without digits, and it reads as 0.
    if (p.end != args[3].size()) return std::nullopt;
    const std::uint64_t handle = apply_sign(p, max);
    if (handle == 0) return std::nullopt;
    return handle;
}

}  // namespace ombrevale::consent
