// Small rules shared by the readers of the wallet service's proof texts and
// policies: a tag line followed by one JSON value, members looked up by name
// (others ignored, the last of a repeated name counts), and the time windows
// the service's statements must fall in. Pure functions; the caller reads
// the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/json/value.h"

namespace ombrevale::server_auth {

// A proof text may expire at most this far after now.
inline constexpr std::int64_t kMaxProofLifetimeMs = 125000;

// a + b, saturating at the signed 64-bit maximum and minimum.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

// The JSON value after `tag_line` (the tag and its line feed) at the start of
// `text`; nullopt when `text` does not begin with it or the rest is not one
// JSON value.
std::optional<json::Value> read_tagged_json(std::string_view text, std::string_view tag_line);

// The member `key` of an object as a signed 64-bit integer: a number without
// fraction or exponent that fits (so 5.0, 5e0 and 2^63 are refused). nullopt
// when the member is missing, of another type, or `object` is no object.
std::optional<std::int64_t> i64_member(const json::Value& object, std::string_view key);

// The member `key` of an object as text; nullopt when it is missing or not a
// string, or `object` is no object.
std::optional<std::string> string_member(const json::Value& object, std::string_view key);

// The expiry rule of a proof text: now < expires_at <= now + 125000 (the sum
// saturating).
[[nodiscard]] bool proof_expiry_acceptable(std::int64_t expires_at, std::int64_t now_unix_ms);

}  // namespace ombrevale::server_auth
