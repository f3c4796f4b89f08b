/*
 * Parses the update feed's JSON release description into a ReleaseDescription and checks each
 * field beyond its JSON type. read_release_description parses the text, requires an object, then
 * gives the record reader one reader per member: plain into() readers for version and notes,
 * into_date for pub_date (checked by is_rfc3339_date_time), and into_platforms, which reads each
 * entry with read_package and refuses repeated keys. The version is parsed only after the record
 * read, once one leading 'v' is removed. Every failure comes back as one text with the same
 * prefix.
 */
#include "main/update/release.h"

#include "primitives/json/json.h"

namespace ombrevale::shell::update {
namespace {

// Every error that read_release_description returns is built with this prefix through invalid(),
// including the JSON parser's and the record reader's own messages.
constexpr std::string_view kPrefix = "invalid release description: ";

std::string invalid(std::string_view reason) {
    return std::string(kPrefix) + std::string(reason);
}

// Reports `message` at the position value.end() gives, so checks made after the JSON read still
// point into the text.
json::JsonError field_error(const json::Value& value, std::string_view message) {
    return json::error_at(message, value.end());
}

bool is_plain_url(std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    if (url.size() <= kHttps.size() || url.substr(0, kHttps.size()) != kHttps) return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // A space, any control character or DEL anywhere refuses the address; bytes above 0x7f
        // pass.
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// The object test comes first so that a non-object gets a type error naming the struct. Both
// members are read before either one's content is checked.
Expected<PlatformPackage, json::JsonError> read_package(const json::Value& value) {
    if (!value.is_object()) return unexpected(json::invalid_type(value, "struct PlatformPackage"));
    PlatformPackage package;
    OV_TRY_VOID(json::read_record(value, json::stored_record("PlatformPackage"),
                                  {
                                      {"url", json::kRequired, json::into(package.url)},
                                      {"signature", json::kRequired, json::into(package.signature)},
                                  }));
    if (!is_plain_url(package.url))
        return unexpected(field_error(value, "`url` is not an https address"));
    if (package.signature.empty()) return unexpected(field_error(value, "`signature` is empty"));
    return package;
}

// Returns a reader that appends platform entries in feed order. A repeated key is found by
// scanning the entries read so far, and the error carries that key's position.
json::FieldRead into_platforms(std::vector<std::pair<std::string, PlatformPackage>>& out) {
    return [&out](const json::Value& value) -> Expected<void, json::JsonError> {
        return json::read_map(
            value, [&out](const json::Member& member) -> Expected<void, json::JsonError> {
                const std::string key(member.key.data(), member.key.size());
                for (const auto& [seen, package] : out)
                    if (seen == key)
                        return unexpected(json::duplicate_field(key, member.key_position));
                // A bad entry ends the map read; the entries before it stay in `out`.
                OV_TRY(auto package, read_package(member.value));
                out.emplace_back(key, std::move(package));
                return {};
            });
    };
}

// Wraps the plain optional-text reader, so a null leaves `out` empty and passes; only a present
// text is checked as a date.
json::FieldRead into_date(std::optional<std::string>& out) {
    return [&out](const json::Value& value) -> Expected<void, json::JsonError> {
        OV_TRY_VOID(json::into(out)(value));
        if (out && !is_rfc3339_date_time(*out))
            return unexpected(field_error(value, "`pub_date` is not an RFC 3339 date and time"));
        return {};
    };
}

// Reads `digits` decimal digits at `at`; nullopt when any is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t digits) {
    // A text that is too short fails here instead of being read past its end: digits_at("12", 1,
    // 2) needs index 2 and returns nullopt.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// `month` must be 1 to 12, which is_rfc3339_date_time checks before calling. Gregorian leap rule:
// 2024 and 2000 give February 29 days, 1900 gives 28.
int days_in_month(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Returns the first match by linear search; into_platforms already refused duplicate keys.
const PlatformPackage* ReleaseDescription::package_for(std::string_view platform) const {
    for (const auto& [key, package] : platforms)
        if (key == platform) return &package;
    return nullptr;
}

// Needs at least 20 characters: 19 for the date and time, plus at least a 'Z' or the start of an
// offset.
bool is_rfc3339_date_time(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters with separators at fixed places.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
        return false;
    const auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2),
               day = digits_at(text, 8, 2), hour = digits_at(text, 11, 2),
               minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    // Example: "2023-02-29" fails because 2023 is not a leap year. Second 60 is accepted at any
    // hour and minute.
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 60)
        return false;
    std::size_t at = 19;
    // A '.' must be followed by at least one digit; there is no upper bound on the number of
    // digits.
    if (text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return false;
    }
    // The rest must be exactly the zone. For "...00.5+02:00" it is "+02:00"; any text after a
    // valid zone changes its size and fails.
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone == "z") return true;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return false;
    const auto zone_hour = digits_at(zone, 1, 2), zone_minute = digits_at(zone, 4, 2);
    return zone_hour && zone_minute && *zone_hour <= 23 && *zone_minute <= 59;
}

Expected<ReleaseDescription, std::string> read_release_description(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return unexpected(invalid(parsed.error().message));
    // The record reader would also take the array form; the feed writes objects.
    if (!parsed->is_object()) return unexpected(invalid("not a JSON object"));
    ReleaseDescription release;
    std::string version;
    auto read =
        json::read_record(*parsed, json::stored_record("ReleaseDescription"),
                          {
                              {"version", json::kRequired, json::into(version)},
                              {"notes", json::kDefaulted, json::into(release.notes)},
                              {"pub_date", json::kDefaulted, into_date(release.pub_date)},
                              {"platforms", json::kRequired, into_platforms(release.platforms)},
                          });
    if (!read) return unexpected(invalid(read.error().message));
    // Strips only one lower-case 'v' ("v1.2.0" becomes "1.2.0"), while the error below quotes the
    // version as written.
    const std::string_view bare =
        !version.empty() && version[0] == 'v' ? std::string_view(version).substr(1) : version;
    auto parsed_version = parse_version(bare);
    if (!parsed_version)
        return unexpected(invalid("`version` \"" + version + "\" is not a semantic version"));
    release.version = std::move(*parsed_version);
    return release;
}

}  // namespace ombrevale::shell::update
