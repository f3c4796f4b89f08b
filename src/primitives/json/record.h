// Reading the library's records from a parsed Value, with serde's messages.
//
// Messages (serde and serde_json word for word, each followed by
// " at line L column C" when the value was parsed from text):
//   invalid type: <unexpected>, expected <expectation>
//   invalid value: <unexpected>, expected <expectation>
//   invalid length <n>, expected <expectation>
//   missing field `<name>`
//   duplicate field `<name>`
//   unknown field `<name>`, expected <names>
//   unknown variant `<text>`, expected <names>
//   trailing characters               (an array record with surplus elements)
// <unexpected> describes the offending value: string "x" (quoted and escaped
// as Rust's Debug does: \" \\ \n \r \t \0, other control and invisible
// characters as \u{hex}), integer `5`, floating point `1.5` (format_double),
// boolean `true`, null, sequence, map.
// <names> is `a` for one name, `a` or `b` for two, and
// one of `a`, `b`, `c` for three or more.
// Expectations used here: "a string", "a boolean", "u8", "u16", "u32",
// "u64", "i64", "a map", "a sequence", "string or map", "unit",
// "map with a single key", "struct <Name>", "struct <Name> with <N> elements",
// "fewer elements in array".
//
// Places, as serde_json's reader reports them: after a scalar value (its
// last byte), before an array or object (its bracket) for a wrong type; at
// the closing bracket for a missing field and a short array; before the
// member's colon for a duplicate or unknown field; after the key for an
// unknown variant given as an object key; at the first byte of the first surplus element for
// "trailing characters".
//
// Error messages may quote the offending value or member name (serde does),
// and either may be part of a secret: a contact list given a text where a
// record belongs, or an unknown member name, quotes the input. So every text
// that holds a quoted value is put together in wiping storage, and the
// JsonError that carries it wipes it when released (json_error.h).
//
// A record reader reads like a table of its members:
//
//   Expected<KdfMetadata, JsonError> read_kdf_metadata(const Value& value) {
//       KdfMetadata kdf;
//       OV_TRY_VOID(read_record(value, stored_record("KdfMetadata"), {
//           {"name", kRequired, into(kdf.name)},
//           {"memory_kib", kRequired, into(kdf.memory_kib)},
//           {"iterations", kRequired, into(kdf.iterations)},
//           {"parallelism", kRequired, into(kdf.parallelism)},
//       }));
//       return kdf;
//   }
//
// A kDefaulted member may be missing (from the object, or cut off the end of
// the array form); its target then keeps what the caller put there first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::json {

// ---- serde's words --------------------------------------------------------

// <unexpected> of the header comment for `value`, in wiping storage since it
// may quote the value.
SecureString describe(const Value& value);
// Where serde_json reports a wrong type or value of `value`: its end for a
// scalar, its start for an array or object.
Position error_position(const Value& value);
// <names> of the header comment.
std::string one_of(std::span<const std::string_view> names);

JsonError invalid_type(const Value& value, std::string_view expected);
JsonError invalid_value(const Value& value, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected, Position where);
JsonError missing_field(std::string_view name, Position where);
JsonError duplicate_field(std::string_view name, Position where);
JsonError unknown_field(std::string_view name, std::span<const std::string_view> expected,
                        Position where);
JsonError unknown_variant(std::string_view text, std::span<const std::string_view> expected,
                          Position where);

// ---- values ---------------------------------------------------------------

// A JSON string, copied. Anything else: invalid type, expected "a string".
Expected<std::string, JsonError> read_string(const Value& value);
// The same into wiping storage, for secrets.
Expected<SecureString, JsonError> read_secure_string(const Value& value);
// true or false. Anything else: invalid type, expected "a boolean".
Expected<bool, JsonError> read_bool(const Value& value);

// Integers written without fraction or exponent (Value::is_integer). A
// negative value for an unsigned width or a value beyond the width: invalid
// value ("invalid value: integer `256`, expected u8"); a fraction, exponent,
// -0 or an integer beyond 64 bits (all read as doubles), or any other kind:
// invalid type ("invalid type: floating point `1.0`, expected u8").
Expected<std::uint8_t, JsonError> read_u8(const Value& value);
Expected<std::uint16_t, JsonError> read_u16(const Value& value);
Expected<std::uint32_t, JsonError> read_u32(const Value& value);
Expected<std::uint64_t, JsonError> read_u64(const Value& value);
Expected<std::int64_t, JsonError> read_i64(const Value& value);

// A closed choice of unit variants named `names` (serde's externally tagged
// enum, as read from a parsed value): the string "<name>", or an object
// with exactly one member "<name>" whose value is null. Returns the index in
// `names`. Refuses: another text or key, "unknown variant `x`, expected ...";
// an object with zero or several members, "invalid value: map, expected map
// with a single key"; a member value other than null, invalid type expected
// "unit"; any other kind, invalid type expected "string or map".
Expected<std::size_t, JsonError> read_unit_variant(const Value& value,
                                                   std::span<const std::string_view> names);

// An object read as a map: calls `entry` for every member in input order,
// repeats included (a map that keeps the last value just overwrites).
// Anything else: invalid type, expected "a map".
Expected<void, JsonError> read_map(
    const Value& value, const std::function<Expected<void, JsonError>(const Member&)>& entry);
// An array read as a sequence: calls `element` for each element in order.
// Anything else: invalid type, expected "a sequence".
Expected<void, JsonError> read_seq(
    const Value& value, const std::function<Expected<void, JsonError>(const Value&)>& element);

// ---- records --------------------------------------------------------------

using FieldRead = std::function<Expected<void, JsonError>(const Value&)>;

enum class Presence : std::uint8_t { Required, Defaulted };
inline constexpr Presence kRequired = Presence::Required;
inline constexpr Presence kDefaulted = Presence::Defaulted;

struct Field {
    std::string_view name;
    Presence presence;
    FieldRead read;  // reads the member's value into its target
};

struct RecordPolicy {
    // In what order object members are read (and so which bad member is
    // reported first): Document, as they stand; ByName, in bytewise order of
    // their names.
    enum class Order : std::uint8_t { Document, ByName };
    // A member given twice: Refuse ("duplicate field"), or LastWins (the
    // earlier ones are ignored, not even read).
    enum class Repeated : std::uint8_t { Refuse, LastWins };
    // A member whose name is none of the fields: Skip it whatever its value,
    // or Refuse it ("unknown field").
    enum class Unknown : std::uint8_t { Skip, Refuse };
    // An array form with more elements than fields: "trailing characters" at
    // the first surplus element, or "invalid length <n>, expected fewer
    // elements in array".
    enum class Surplus : std::uint8_t { TrailingCharacters, InvalidLength };

    std::string_view name;  // the record's name in "struct <name>"
    Order order = Order::Document;
    Repeated repeated = Repeated::Refuse;
    Unknown unknown = Unknown::Skip;
    Surplus surplus = Surplus::TrailingCharacters;
};

// The policy of records read straight from their text (vault file, portable
// backups, display-name files): what serde_json does when it parses text
// into the record (members in document order, repeats refused, unknown
// members skipped, surplus elements "trailing characters").
RecordPolicy stored_record(std::string_view name);
// The policy of records read from an already parsed value (command
// arguments): what serde_json does for a record taken from its Value (the
// value kept the last of repeated keys and sorts keys bytewise, unknown
// members skipped, surplus elements "invalid length <n>, expected fewer
// elements in array").
RecordPolicy value_record(std::string_view name);

// Reads a record whose members are `fields`, in their declared order.
// - Object: the members are visited in the policy's order; each one whose
//   name matches a field exactly is read by its FieldRead (the first failure
//   ends the reading); others are skipped or refused; a repeat is refused or
//   only its last occurrence is read. Then every kRequired field not seen is
//   "missing field", in declared order.
// - Array: element i is field i, read in order. An array that ends before a
//   kRequired field is "invalid length <i>, expected struct <name> with <N>
//   elements", i being that field's index (kDefaulted fields before it are
//   passed over). More than N elements: the policy's surplus error.
// - Anything else: invalid type, expected "struct <name>".
// Targets of fields that were read keep their values even when a later
// member fails; callers drop the record on failure.
Expected<void, JsonError> read_record(const Value& value, const RecordPolicy& policy,
                                      std::span<const Field> fields);
Expected<void, JsonError> read_record(const Value& value, const RecordPolicy& policy,
                                      std::initializer_list<Field> fields);

// FieldReads for the usual member types. Each reads with the functions above
// and stores into `out` (which must outlive the read_record call). The
// std::optional ones take null as "none".
FieldRead into(std::string& out);
FieldRead into(SecureString& out);
FieldRead into(bool& out);
FieldRead into(std::uint8_t& out);
FieldRead into(std::uint16_t& out);
FieldRead into(std::uint32_t& out);
FieldRead into(std::uint64_t& out);
FieldRead into(std::int64_t& out);
FieldRead into(std::optional<std::string>& out);
FieldRead into(std::optional<SecureString>& out);
FieldRead into(std::optional<bool>& out);

// A member read by `reader`, a function Value -> Expected<T, JsonError>
// (a nested record's or an enum's reader).
template <class T, class Reader>
FieldRead into(T& out, Reader reader) {
    return [&out, reader](const Value& value) -> Expected<void, JsonError> {
        OV_TRY(auto read, reader(value));
        out = std::move(read);
        return {};
    };
}

// The same for a member that may be null (none).
template <class T, class Reader>
FieldRead into_optional(std::optional<T>& out, Reader reader) {
    return [&out, reader](const Value& value) -> Expected<void, JsonError> {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        OV_TRY(auto read, reader(value));
        out = std::move(read);
        return {};
    };
}

}  // namespace ombrevale::json
