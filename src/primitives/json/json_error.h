// The JSON reader's and writer's one error: a message that, for reader
// errors, ends with " at line L column C".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ombrevale::json {

// A message may quote the offending value (record.h), and that value may be
// part of a secret (a contact, a decrypted payload). The error therefore
// wipes the message's whole capacity whenever it lets go of it: on
// destruction and on assignment. Moving out of `message` hands the text to
// storage that does not; only error types that wipe take it that way.
struct JsonError {
    std::string message;

    JsonError() = default;
    explicit JsonError(std::string text) : message(std::move(text)) {}
    JsonError(const JsonError&) = default;
    JsonError(JsonError&&) noexcept = default;
    // By value: the old text leaves with `other`, which wipes it.
    JsonError& operator=(JsonError other) noexcept {
        message.swap(other.message);
        return *this;
    }
    ~JsonError();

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
// The text is put together in wiping storage and copied once into the error.
JsonError error_at(std::string_view message, Position where);

}  // namespace ombrevale::json
