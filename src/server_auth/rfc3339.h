// RFC 3339 date-times (section 5.6) read strictly, for the send binding's
// expiry. Debian's date libraries accept one-digit fields and no "Z", so the
// grammar is checked here by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrevale::server_auth {

// Reads `text` as exactly one RFC 3339 date-time with its UTC offset:
//   YYYY-MM-DD ("T" or "t") hh:mm:ss [ "." 1*digit ] ( "Z" / "z" / ("+" / "-") hh:mm )
// with every field of exactly that many ASCII digits, a real calendar date,
// hour 00-23, minute 00-59, second 00-59, and offset hours 00-23 and minutes
// 00-59 ("-00:00" reads as UTC). Second 60 is taken only where a leap second
// can stand, at 23:59:60 UTC on the last day of a month, and then reads as the
// last nanosecond of 23:59:59. Digits of the fraction beyond the ninth are
// ignored. Nothing may precede or follow (no space separator, no whitespace).
//
// Returns the instant as Unix seconds * 1000 plus its nanoseconds / 1000000
// (the remainder dropped), or nullopt for any text outside the grammar.
std::optional<std::int64_t> rfc3339_to_unix_ms(std::string_view text);

}  // namespace ombrevale::server_auth
