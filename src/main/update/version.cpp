/*
 * Parses version text into a SemanticVersion, writes one back as text, and ranks two versions.
 * parse_version takes the text apart from the right: build metadata after the first '+', then the
 * pre-release after the first '-', then exactly three dot-separated numbers. Each piece goes
 * through parse_identifiers or parse_number, and a refusal of any piece makes the whole parse
 * nullopt. compare_precedence ranks the three numbers and then the pre-release lists through
 * compare_identifier; is_newer is its strict greater-than.
 */
#include "main/update/version.h"

#include <charconv>

namespace ombrevale::shell::update {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    for (char c : text)
        if (!is_digit(c)) return false;
    return true;
}

// A version number: digits only, no leading zero, fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    // Refuses "" and "01" but accepts "0"; the digits are checked first, so from_chars never sees
    // a sign.
    if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports result_out_of_range for a value above 2^64-1, such as the 20-digit
    // "99999999999999999999", and that becomes nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits on '.', refusing empty identifiers and foreign characters.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty()) return std::nullopt;
        for (char c : part)
            if (!is_identifier_char(c)) return std::nullopt;
        out.emplace_back(part);
        if (dot == std::string_view::npos) return out;
        start = dot + 1;
    }
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += '.';
        out += parts[i];
    }
    return out;
}

std::weak_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Without leading zeros the longer number is the larger one.
        if (a.size() != b.size()) return a.size() <=> b.size();
        // With equal lengths, character order matches numeric order, so "12" ranks below "19".
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric)
        return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::string SemanticVersion::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) out += "-" + join(pre_release);
    if (!build.empty()) out += "+" + join(build);
    return out;
}

std::optional<SemanticVersion> parse_version(std::string_view text) {
    SemanticVersion version;
    // The '+' is split off first because build identifiers may contain '-', as in "1.0.0+b-1", and
    // that '-' would otherwise be taken as the start of the pre-release.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = parse_identifiers(text.substr(plus + 1));
        if (!build) return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre = parse_identifiers(text.substr(dash + 1));
        if (!pre) return std::nullopt;
        for (const std::string& id : *pre)
            if (all_digits(id) && !parse_number(id)) return std::nullopt;
        version.pre_release = std::move(*pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        const auto number = parse_number(text.substr(0, dot));
        if (!number) return std::nullopt;
        *parts[i] = *number;
        text = i < 2 ? text.substr(dot + 1) : std::string_view();
    }
    return version;
}

std::weak_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
    if (a.major != b.major) return a.major <=> b.major;
    if (a.minor != b.minor) return a.minor <=> b.minor;
    if (a.patch != b.patch) return a.patch <=> b.patch;
    // A release ranks above its own pre-releases: 1.0.0 is greater than 1.0.0-rc.1.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto order = compare_identifier(a.pre_release[i], b.pre_release[i]);
        if (order != 0) return order;
    }
    // When every shared identifier is equal, the longer list ranks higher, so "rc" ranks below
    // "rc.1". Equal lengths give equivalence, whatever the build metadata.
    return a.pre_release.size() <=> b.pre_release.size();
}

bool is_newer(const SemanticVersion& candidate, const SemanticVersion& running) {
    return compare_precedence(candidate, running) > 0;
}

}  // namespace ombrevale::shell::update
