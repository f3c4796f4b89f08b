/*
 * Formats a double as shortest round-trip text. std::to_chars in scientific form supplies the
 * digits and the exponent, and the function rearranges them into one of four layouts chosen by
 * where the decimal point falls.
 */
#include "primitives/json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace ombrevale::json {

std::string format_double(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::string out = std::signbit(d) ? "-" : "";
    // Zero is handled before to_chars, and signbit keeps negative zero as "-0.0".
    if (d == 0.0) return out + "0.0";

    // Shortest round-trip digits in scientific form, e.g. "1.8446744073709552e+19".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(d), std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits;
    // The point is dropped from the mantissa: "1.5e+00" gives digits "15" and exponent 0.
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    const int n = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point

    // For example, 1e15 has digits "1", n 1 and point 16, so it becomes "1", fifteen zeros and
    // ".0". In contrast, 1.5 has exponent 0 < n - 1, so it takes the next branch with point 1.
    if (exponent >= n - 1 && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        // std::to_string writes no "+" sign and no padding, so 1e16 becomes "1e16", where to_chars
        // wrote "e+16".
        out += std::to_string(exponent);
    }
    return out;
}

}  // namespace ombrevale::json
