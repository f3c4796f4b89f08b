// Semantic versions (semver.org 2.0.0) as the update feed and the built-in
// configuration write them, and their precedence: the feed offers a release
// only when its version ranks above the running program's.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::shell::update {

struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    // Dot-separated pre-release identifiers ("rc", "1" for "-rc.1"); empty
    // for a release.
    std::vector<std::string> pre_release;
    // Build metadata identifiers; kept for the text, never ranked.
    std::vector<std::string> build;

    // The canonical text: "1.2.3", "1.2.3-rc.1", "1.2.3-rc.1+b.7".
    [[nodiscard]] std::string text() const;
};

// Reads "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly as semver.org writes it:
// numbers and numeric pre-release identifiers without leading zeros and
// within 64 bits, identifiers non-empty and made of [0-9A-Za-z-]. Nothing
// else is accepted (no "v", no blanks, no missing parts). nullopt when the
// text is not such a version.
[[nodiscard]] std::optional<SemanticVersion> parse_version(std::string_view text);

// Precedence: major, minor, patch by number; then a version without
// pre-release ranks above one with; then pre-release identifiers pairwise
// (numeric by value, below any alphanumeric one, which compare by ASCII),
// a shorter list below a longer one it begins. Build metadata is ignored, so
// "1.0.0+a" and "1.0.0+b" are equivalent.
[[nodiscard]] std::weak_ordering compare_precedence(const SemanticVersion& a,
                                                    const SemanticVersion& b);

// True when `candidate` ranks strictly above `running`.
[[nodiscard]] bool is_newer(const SemanticVersion& candidate, const SemanticVersion& running);

}  // namespace ombrevale::shell::update
