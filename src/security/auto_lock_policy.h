// The user's choice of how long an unlocked wallet may stay idle before the
// security core locks it. The vault keeps one per wallet; the core holds the
// one in force for the active wallet.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
#include "primitives/result.h"

namespace ombrevale {

// The four choices, in this order (positions 0 to 3).
enum class AutoLockPolicy : std::uint8_t { Never, Minutes15, Minutes30, Hour1 };

// The choice of a new core, of a wallet with no stored choice, and the
// fallback wherever a stored choice cannot be taken over.
inline constexpr AutoLockPolicy kDefaultAutoLockPolicy = AutoLockPolicy::Minutes15;

// "never", "15m", "30m" or "1h".
std::string_view auto_lock_policy_text(AutoLockPolicy policy);

// The choice whose text is exactly `text` (byte for byte, case-sensitive),
// or nullopt.
std::optional<AutoLockPolicy> auto_lock_policy_from_text(std::string_view text);

// Seconds of inactivity the security status reports: 0 for "never", 900,
// 1800, 3600.
std::uint64_t auto_lock_seconds(AutoLockPolicy policy);

// The idle time after which the core locks: none for "never", else 900,
// 1800 or 3600 seconds.
std::optional<std::chrono::seconds> auto_lock_idle_limit(AutoLockPolicy policy);

// Writes the choice as the JSON string of its text, the only form written.
void write_auto_lock_policy(json::Writer& writer, AutoLockPolicy policy);

// Reads a choice (vault file values, the command argument `policy`):
// - the string of one of the four texts, compared byte for byte;
// - an object with exactly one member whose key is one of the four texts and
//   whose value is null.
// Refuses another text or key with "unknown variant `<text>`, expected one
// of `never`, `15m`, `30m`, `1h`", a member value other than null with
// "invalid type: <value>, expected unit", an object of zero or several
// members with "invalid value: map, expected map with a single key", and any
// other kind with "invalid type: <value>, expected string or map" (each with
// the value's place when it was parsed from text).
Expected<AutoLockPolicy, json::JsonError> read_auto_lock_policy(const json::Value& value);

}  // namespace ombrevale
