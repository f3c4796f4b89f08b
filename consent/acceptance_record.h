// The acceptance record's content and file name. The values are joined
// without JSON escaping: a language code, a lowercase hexadecimal digest, a
// formatted time and "MSI" or "NSIS" never hold a character that needs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrevale::consent {

inline constexpr char16_t kRecordFolderName[] = u"OmbrevaleLicenceConsent";

struct UtcTime {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned millisecond = 0;
};

// "YYYY-MM-DDThh:mm:ss.mmmZ", each field zero-padded to its width (wider
// values are written whole, as printf would).
[[nodiscard]] std::string format_accepted_at(const UtcTime& t);

// The one JSON line, with its final line feed.
[[nodiscard]] std::string acceptance_record_line(std::string_view language,
                                                 std::string_view content_sha256,
                                                 const UtcTime& accepted_at,
                                                 std::string_view source);

// "consent-<tick>-<process id>.json".
[[nodiscard]] std::u16string acceptance_file_name(std::uint64_t tick_ms, std::uint32_t process_id);

}  // namespace ombrevale::consent
