/*
 * Produces the pieces of a licence acceptance record: the UTC time stamp text, the single JSON
 * line that embeds it, and a UTF-16 file name built from a tick count and a process id.
 */
#include "acceptance_record.h"

#include <cstdio>

namespace ombrevale::consent {

std::string format_accepted_at(const UtcTime& t) {
    // Largest output: seven fields of up to ten digits plus separators.
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ",
                                t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    // The buffer is larger than that maximum, so n always equals the number of characters written.
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string acceptance_record_line(std::string_view language, std::string_view content_sha256,
                                   const UtcTime& accepted_at, std::string_view source) {
    std::string line = "{\"action\":\"ACCEPT\",\"version\":\"1.0\",\"language\":\"";
    line += language;
    line += "\",\"contentSha256\":\"";
    line += content_sha256;
    line += "\",\"acceptedAt\":\"";
    line += format_accepted_at(accepted_at);
    line += "\",\"source\":\"";
    line += source;
    line += "\"}\n";
    return line;
}

std::u16string acceptance_file_name(std::uint64_t tick_ms, std::uint32_t process_id) {
    // Prepends each digit so the most significant one ends up first, and the do-while still gives
    // "0" for zero. Tick 1234 and id 56 give consent-1234-56.json.
    const auto decimal = [](std::uint64_t v) {
        std::u16string digits;
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
            v /= 10;
        } while (v != 0);
        return digits;
    };
    return u"consent-" + decimal(tick_ms) + u"-" + decimal(process_id) + u".json";
}

}  // namespace ombrevale::consent
