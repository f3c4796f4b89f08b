// The update feed's release description: the JSON object the feed answers
// with, naming the newest release and, per platform, where its package is
// and the package's minisign signature.
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2025-01-31T10:00:00Z",
//    "platforms": {"windows-x86_64": {"url": "https://...", "signature": "..."}}}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/update/version.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

struct PlatformPackage {
    std::string url;        // https address of the installation package
    std::string signature;  // Base64 of the package's whole minisign signature file
};

struct ReleaseDescription {
    SemanticVersion version;
    std::optional<std::string> notes;     // none when absent or null
    std::optional<std::string> pub_date;  // RFC 3339, as written; none when absent or null
    std::vector<std::pair<std::string, PlatformPackage>> platforms;  // in feed order

    // The package listed under `platform`, or nullptr.
    [[nodiscard]] const PlatformPackage* package_for(std::string_view platform) const;
};

// Reads a release description strictly, through the library's JSON reader:
// - one JSON object; a member given twice is refused, unknown members are
//   skipped (the feed may carry more than this program reads);
// - `version` (required): a semantic version (version.h), optionally with
//   one leading "v" as release tags are often written;
// - `notes`, `pub_date` (optional, may be null): texts; `pub_date` must be an
//   RFC 3339 date and time ("2025-01-31T10:00:00Z", "...+02:00");
// - `platforms` (required): an object whose members, each key at most once,
//   are objects with a required `url` (an "https://" address without blanks
//   or control characters) and a required non-empty `signature` text.
// Errors are "invalid release description: " and the reason.
[[nodiscard]] Expected<ReleaseDescription, std::string> read_release_description(
    std::string_view text);

// True for "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" naming a real
// day and time ('T' and 'Z' in either case; second 60 for a leap second).
[[nodiscard]] bool is_rfc3339_date_time(std::string_view text);

}  // namespace ombrevale::shell::update
