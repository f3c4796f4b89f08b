// ASCII letter case, for texts such as hex digests that compare without case.
// Bytes outside A-Z are left as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace ombrevale::encoding {

constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a and b have the same length and differ at most in ASCII letter case.
[[nodiscard]] constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace ombrevale::encoding
