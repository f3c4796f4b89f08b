// The JSON reader's and writer's one error: a message that, for reader
// errors, ends with " at line L column C".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrevale::json {

struct JsonError {
    std::string message;

    bool operator==(const JsonError&) const = default;
};

// A place in the input, counted the way serde_json counts: `line` is
// 1-based; `column` is the number of bytes between the start of the line and
// the place (so it is the 1-based column of the byte just before it). Line 0
// means "not parsed from text": errors about such a value carry no place.
struct Position {
    std::size_t line = 0;
    std::size_t column = 0;

    bool known() const { return line != 0; }
    bool operator==(const Position&) const = default;
};

// The error `message` at `where`: the message followed by
// " at line L column C", or the bare message when the place is unknown.
JsonError error_at(std::string_view message, Position where);

}  // namespace ombrevale::json
