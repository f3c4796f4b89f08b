// The one JSON reader: strict RFC 8259 text into a Value.
//
// What it accepts: exactly one value, with whitespace (space, tab, line feed,
// carriage return only) around it. No comments, trailing commas, leading
// zeros, leading "+", NaN or Infinity. Strings must be valid UTF-8 and may not
// hold raw control characters (0x00-0x1F); escapes are decoded, a surrogate
// pair is joined, a lone surrogate is refused. Objects keep every member,
// repeats included, in input order. A number whose value is too large for a
// double is refused; one too small reads as zero of its sign.
//
// Its errors are serde_json's, word for word, ending with
// " at line L column C" (Position, value.h):
//   "EOF while parsing a value", "EOF while parsing a list",
//   "EOF while parsing an object", "EOF while parsing a string",
//   "expected value", "expected ident", "expected `:`",
//   "expected `,` or `]`", "expected `,` or `}`", "key must be a string",
//   "trailing comma", "trailing characters", "invalid number",
//   "number out of range", "invalid escape", "invalid unicode code point",
//   "control character (\u0000-\u001F) found while parsing a string",
//   "lone leading surrogate in hex escape", "unexpected end of hex escape",
//   "recursion limit exceeded".
// The place is where serde_json's reader stood when it stopped: for an
// unexpected byte, the column of that byte (1-based); at the end of the
// input, the input's last place ("" gives line 1 column 0).
//
// The reader never copies its input: a SecureString or SecureBytes buffer is
// read in place, and every text the Value keeps lives in wiping storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/result.h"

namespace ombrevale::json {

struct ParseOptions {
    // The deepest nesting of arrays and objects accepted: the top-level
    // array or object is level 1, and an array or object opened at level
    // max_depth + 1 is refused with "recursion limit exceeded" at its
    // bracket. 127 is what serde_json calls a recursion budget of 128 (the
    // budget runs out at the 128th level); it is the limit of every reader
    // of the library (vault file, send binding, command arguments).
    // Values above kMaxDepthLimit are taken as kMaxDepthLimit so that the
    // reader's recursion stays bounded.
    std::size_t max_depth = 127;
};

inline constexpr std::size_t kMaxDepthLimit = 1024;

// Parses text as one JSON value. Refuses anything the header comment says,
// with the serde_json error and its place.
Expected<Value, JsonError> parse(std::string_view text, const ParseOptions& options = {});
Expected<Value, JsonError> parse(std::span<const std::uint8_t> bytes,
                                 const ParseOptions& options = {});

}  // namespace ombrevale::json
