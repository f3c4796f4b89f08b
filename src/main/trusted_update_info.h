// The answer of the update check when a newer signed release exists.
#pragma once

#include <optional>
#include <string>

namespace ombrevale::shell {

struct TrustedUpdateInfo {
    std::string version;               // version text of the newer release
    std::optional<std::string> notes;  // its release notes; none when the feed has none

    bool operator==(const TrustedUpdateInfo&) const = default;
};

// The record as compact JSON, members in this order, both always present:
// {"version":"1.2.0","notes":"..."}, with "notes":null when there are none.
[[nodiscard]] std::string write_trusted_update_info(const TrustedUpdateInfo& info);

}  // namespace ombrevale::shell
