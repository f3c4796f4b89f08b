// Canonical JSON: the one text of a parsed value that the wallet service and
// this program both hash. No whitespace; object keys sorted as byte strings
// (unsigned bytes, a prefix before the longer key), a repeated key written
// once with its last value; integers in plain decimal; doubles as the
// shortest digits that read back the same, without exponent when the decimal
// exponent E of the first digit lies in -5..15 ("100.0", "0.00001",
// "1000000000000000.0") and as d.ddde<E> otherwise ("1e16", "1e-6",
// "1.8446744073709552e19"), zero as "0.0" and "-0.0"; strings with \" \\ \b
// \t \n \f \r, other bytes below 0x20 as \u00xx (lowercase hex), every other
// byte copied unchanged (solidus, 0x7F and non-ASCII UTF-8 included).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "primitives/json/value.h"

namespace ombrevale::server_auth {

// The canonical text of `value`. Never fails.
std::string canonical_json(const json::Value& value);

// The distinct keys of an object with, for each, its last value, ordered as
// canonical JSON orders them; views into `object`, valid while it lives.
// Empty for anything that is not an object.
std::vector<std::pair<std::string_view, const json::Value*>> canonical_members(
    const json::Value& object);

}  // namespace ombrevale::server_auth
