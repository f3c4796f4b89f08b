/*
 * Turns a parsed Value into typed data and builds serde-style error messages for input that does
 * not fit. The message builders assemble text in SecureString, so input-derived names and strings
 * sit in wiping storage, and place each error with error_position or a member's recorded key
 * positions. Scalar readers check the kind and range of one value. read_record sends an object to
 * read_object_record, which picks members under a RecordPolicy and hands each to its Field's read
 * callback, or sends an array to read_array_record, which pairs elements with fields by position.
 * The into overloads pair an output variable with one of these readers to make a FieldRead.
 */
#include "primitives/json/record.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "primitives/json/number_format.h"

namespace ombrevale::json {
namespace {

// Code points Rust's Debug escapes as \u{hex} beyond the ASCII controls:
// C1 controls, space separators other than the space, line and paragraph
// separators, the common format characters and private use.
bool invisible(std::uint32_t cp) {
    // Code points below 0x20 and DEL through the C1 block 0x7F-0x9F; \0, \t, \r and \n never get
    // here because append_debug_quoted's switch takes them first.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    switch (cp) {
        case 0xA0:
        case 0xAD:
        case 0x061C:
        case 0x06DD:
        case 0x070F:
        case 0x1680:
        case 0x180E:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            break;
    }
    // Ranges of format, separator and private-use characters; cp >= 0xF0000 takes in the
    // supplementary private-use planes and anything above them.
    return (cp >= 0x0600 && cp <= 0x0605) || (cp >= 0x2000 && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
           (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
}

// Length of the UTF-8 sequence that starts with `lead` (the DOM's strings are
// valid UTF-8; a stray byte counts as one).
std::size_t sequence_length(unsigned char lead) {
    // Continuation bytes 0x80-0xBF fall below 0xC0 and count as one byte, so a stray byte moves
    // the scan on by exactly one.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Rust's `{:?}` of a str, appended to `out`.
void append_debug_quoted(SecureString& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Clamped so a sequence cut short at the end of the text never reads past it.
        const std::size_t length = std::min(sequence_length(lead), text.size() - i);
        // The mask drops the length bits of the lead byte: for "€" (E2 82 AC), length 3 keeps 0xE2
        // & 0x0F = 2, then (2<<6)|0x02 = 0x82 and (0x82<<6)|0x2C = 0x20AC.
        std::uint32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        switch (cp) {
            case '\0':
                out.append("\\0");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '"':
                out.append("\\\"");
                break;
            default:
                if (invisible(cp)) {
                    // Hex digits of the code point, most significant first.
                    char digits[8];
                    std::size_t n = 0;
                    do {
                        digits[sizeof digits - ++n] = kHex[cp & 0xF];
                        cp >>= 4;
                    } while (cp != 0);
                    out.append("\\u{");
                    out.append(std::string_view(digits + sizeof digits - n, n));
                    out.push_back('}');
                } else {
                    // Visible code points are copied as their original bytes rather than
                    // re-encoded.
                    out.append(text.substr(i, length));
                }
        }
        i += length;
    }
    out.push_back('"');
}

// `text` in backticks, appended to `out`.
void append_backticked(SecureString& out, std::string_view text) {
    out.push_back('`');
    out.append(text);
    out.push_back('`');
}

// Plain std::string form used only for lists of field and variant names in one_of.
std::string backticked(std::string_view text) {
    std::string out = "`";
    out.append(text);
    out += '`';
    return out;
}

template <class Int>
void append_integer(SecureString& out, Int n) {
    // 24 chars hold any 64-bit integer with its sign (at most 20 digits), so to_chars cannot run
    // out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// <unexpected> of the header comment, appended to `out`.
void append_description(SecureString& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            out.append("null");
            return;
        case Value::Kind::Bool:
            out.append(value.as_bool() ? "boolean `true`" : "boolean `false`");
            return;
        case Value::Kind::String:
            out.append("string ");
            append_debug_quoted(out, value.as_string());
            return;
        case Value::Kind::Array:
            out.append("sequence");
            return;
        case Value::Kind::Object:
            out.append("map");
            return;
        case Value::Kind::Number:
            switch (value.number_kind()) {
                case Value::NumberKind::U64:
                    out.append("integer `");
                    append_integer(out, value.as_u64());
                    out.push_back('`');
                    return;
                case Value::NumberKind::I64:
                    out.append("integer `");
                    append_integer(out, value.as_i64());
                    out.push_back('`');
                    return;
                case Value::NumberKind::F64: {
                    // format_double returns an ordinary std::string, so that copy is wiped once
                    // its text is in `out`.
                    std::string text = format_double(value.as_double());
                    out.append("floating point `");
                    out.append(text);
                    out.push_back('`');
                    secure_wipe(text);
                    return;
                }
            }
    }
}

// "<kind>: <unexpected>, expected <expected>" at the value's error place.
JsonError unexpected_value(std::string_view kind, const Value& value, std::string_view expected) {
    // Example: a string "x" read as u8 gives "invalid type: string \"x\", expected u8".
    SecureString text(kind);
    text.append(": ");
    append_description(text, value);
    text.append(", expected ");
    text.append(expected);
    return error_at(text.view(), error_position(value));
}

// "<what> `<name>`<rest>" at `where`; `name` may come from the input.
JsonError named_error(std::string_view what, std::string_view name, std::string_view rest,
                      Position where) {
    SecureString text(what);
    text.push_back(' ');
    append_backticked(text, name);
    text.append(rest);
    return error_at(text.view(), where);
}

template <class Int>
Expected<Int, JsonError> read_integer(const Value& value, std::string_view expected) {
    // Floats count as a wrong type, not a wrong value: 1.5 read as u8 gives "invalid type:
    // floating point `1.5`, expected u8".
    if (!value.is_integer()) return unexpected(invalid_type(value, expected));
    if (value.number_kind() == Value::NumberKind::U64) {
        const std::uint64_t n = value.as_u64();
        // Too large for the target: 300 read as u8 gives "invalid value: integer `300`, expected
        // u8".
        if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            return unexpected(invalid_value(value, expected));
        }
        return static_cast<Int>(n);
    }
    const std::int64_t n = value.as_i64();  // always negative
    // An unsigned target skips this block, so any I64 value fails: -1 read as u32 gives "invalid
    // value: integer `-1`, expected u32".
    if constexpr (std::numeric_limits<Int>::is_signed) {
        if (n >= static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
            return static_cast<Int>(n);
        }
    }
    return unexpected(invalid_value(value, expected));
}

// An unknown position is passed through unchanged; a known one moves one column right.
Position one_column_on(Position p) {
    if (p.known()) ++p.column;
    return p;
}

Expected<void, JsonError> read_object_record(const Value& value, const RecordPolicy& policy,
                                             std::span<const Field> fields) {
    // The members to read, in the policy's order.
    const Object& members = value.members();
    // Pointers into `members`, valid only while `value` is alive; reading goes through these so
    // the policy can reorder and drop without touching the Object.
    std::vector<const Member*> visit;
    visit.reserve(members.size());
    for (const Member& member : members) visit.push_back(&member);
    const auto by_name = [](const Member* a, const Member* b) {
        return a->key.view() < b->key.view();
    };
    // Example: members a=1, b=2, a=3 stable-sort to a=1, a=3, b=2; the loop keeps a=3 and b=2,
    // each the last member before the name changes.
    if (policy.repeated == RecordPolicy::Repeated::LastWins) {
        // Sorting by name keeps repeats in input order; keep the last of each.
        std::stable_sort(visit.begin(), visit.end(), by_name);
        std::vector<const Member*> last;
        last.reserve(visit.size());
        for (std::size_t i = 0; i < visit.size(); ++i) {
            if (i + 1 == visit.size() || visit[i + 1]->key.view() != visit[i]->key.view()) {
                last.push_back(visit[i]);
            }
        }
        visit = std::move(last);
        // Order::Document sorts the survivors by pointer value rather than by name.
        if (policy.order == RecordPolicy::Order::Document) std::sort(visit.begin(), visit.end());
    } else if (policy.order == RecordPolicy::Order::ByName) {
        std::stable_sort(visit.begin(), visit.end(), by_name);
    }

    // seen[i] records that fields[i] has been read; a second member naming the same field fails
    // with "duplicate field" at that member's key.
    std::vector<bool> seen(fields.size(), false);
    for (const Member* member : visit) {
        // Field names are matched exactly by a linear search for each member.
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) {
            return f.name == member->key.view();
        });
        if (field == fields.end()) {
            // The error lists every field name; under any other Unknown policy the member is
            // skipped silently.
            if (policy.unknown == RecordPolicy::Unknown::Refuse) {
                std::vector<std::string_view> names;
                for (const Field& f : fields) names.push_back(f.name);
                return unexpected(unknown_field(member->key.view(), names, member->key_position));
            }
            continue;
        }
        const auto index = static_cast<std::size_t>(field - fields.begin());
        if (seen[index]) return unexpected(duplicate_field(field->name, member->key_position));
        seen[index] = true;
        // The first failing read ends the record; fields read before it have already written their
        // outputs.
        OV_TRY_VOID(field->read(member->value));
    }
    // Missing required fields are checked only after every member is read, and only the first in
    // field order is reported, at the object's end.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].presence == Presence::Required) {
            return unexpected(missing_field(fields[i].name, value.end()));
        }
    }
    return {};
}

Expected<void, JsonError> read_array_record(const Value& value, const RecordPolicy& policy,
                                            std::span<const Field> fields) {
    const Array& elements = value.elements();
    // Element i feeds fields[i]; a missing optional field is passed over, but a required field
    // after it still fails. Example: three fields, one element, fields[1] required gives "invalid
    // length 1, expected struct Name with 3 elements".
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i < elements.size()) {
            OV_TRY_VOID(fields[i].read(elements[i]));
        } else if (fields[i].presence == Presence::Required) {
            return unexpected(invalid_length(i,
                                             "struct " + std::string(policy.name) + " with " +
                                                 std::to_string(fields.size()) + " elements",
                                             value.end()));
        }
    }
    // Extra elements: with Surplus::InvalidLength, five elements for four fields gives "invalid
    // length 5, expected fewer elements in array"; otherwise "trailing characters" one column past
    // the start of the first extra element.
    if (elements.size() > fields.size()) {
        if (policy.surplus == RecordPolicy::Surplus::InvalidLength) {
            return unexpected(
                invalid_length(elements.size(), "fewer elements in array", value.end()));
        }
        return unexpected(
            error_at("trailing characters", one_column_on(elements[fields.size()].start())));
    }
    return {};
}

}  // namespace

// ---- serde's words --------------------------------------------------------

SecureString describe(const Value& value) {
    SecureString out;
    append_description(out, value);
    return out;
}

// Arrays and objects are placed at their opening bracket, scalars at their end.
Position error_position(const Value& value) {
    return value.is_array() || value.is_object() ? value.start() : value.end();
}

// ["a"] gives `a`, ["a","b"] gives `a` or `b`, and three or more give one of `a`, `b`, `c`;
// unknown_field and unknown_variant deal with an empty list before calling here.
std::string one_of(std::span<const std::string_view> names) {
    if (names.size() == 1) return backticked(names[0]);
    if (names.size() == 2) return backticked(names[0]) + " or " + backticked(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += backticked(names[i]);
    }
    return out;
}

JsonError invalid_type(const Value& value, std::string_view expected) {
    return unexpected_value("invalid type", value, expected);
}

JsonError invalid_value(const Value& value, std::string_view expected) {
    return unexpected_value("invalid value", value, expected);
}

JsonError invalid_length(std::size_t length, std::string_view expected, Position where) {
    return error_at(
        "invalid length " + std::to_string(length) + ", expected " + std::string(expected), where);
}

JsonError missing_field(std::string_view name, Position where) {
    return named_error("missing field", name, "", where);
}

JsonError duplicate_field(std::string_view name, Position where) {
    return named_error("duplicate field", name, "", where);
}

JsonError unknown_field(std::string_view name, std::span<const std::string_view> expected,
                        Position where) {
    if (expected.empty()) return named_error("unknown field", name, ", there are no fields", where);
    return named_error("unknown field", name, ", expected " + one_of(expected), where);
}

JsonError unknown_variant(std::string_view text, std::span<const std::string_view> expected,
                          Position where) {
    if (expected.empty()) {
        return named_error("unknown variant", text, ", there are no variants", where);
    }
    return named_error("unknown variant", text, ", expected " + one_of(expected), where);
}

// ---- values ---------------------------------------------------------------

Expected<std::string, JsonError> read_string(const Value& value) {
    // read_string copies into an ordinary std::string; read_secure_string below returns the
    // value's wiping string storage instead.
    if (!value.is_string()) return unexpected(invalid_type(value, "a string"));
    return std::string(value.as_string());
}

Expected<SecureString, JsonError> read_secure_string(const Value& value) {
    if (!value.is_string()) return unexpected(invalid_type(value, "a string"));
    return value.string_storage();
}

Expected<bool, JsonError> read_bool(const Value& value) {
    if (!value.is_bool()) return unexpected(invalid_type(value, "a boolean"));
    return value.as_bool();
}

Expected<std::uint8_t, JsonError> read_u8(const Value& value) {
    return read_integer<std::uint8_t>(value, "u8");
}

Expected<std::uint16_t, JsonError> read_u16(const Value& value) {
    return read_integer<std::uint16_t>(value, "u16");
}

Expected<std::uint32_t, JsonError> read_u32(const Value& value) {
    return read_integer<std::uint32_t>(value, "u32");
}

Expected<std::uint64_t, JsonError> read_u64(const Value& value) {
    return read_integer<std::uint64_t>(value, "u64");
}

Expected<std::int64_t, JsonError> read_i64(const Value& value) {
    return read_integer<std::int64_t>(value, "i64");
}

// Accepts either "Name" or {"Name": null} and returns Name's index in `names`: with names A, B,
// {"B": null} gives 1.
Expected<std::size_t, JsonError> read_unit_variant(const Value& value,
                                                   std::span<const std::string_view> names) {
    auto index_of = [&](std::string_view text) -> std::optional<std::size_t> {
        const auto it = std::find(names.begin(), names.end(), text);
        if (it == names.end()) return std::nullopt;
        return static_cast<std::size_t>(it - names.begin());
    };
    if (value.is_string()) {
        const auto index = index_of(value.as_string());
        // An unknown plain string is reported at the string's end; an unknown map key is reported
        // at the key's end.
        if (!index) return unexpected(unknown_variant(value.as_string(), names, value.end()));
        return *index;
    }
    if (value.is_object()) {
        const Object& members = value.members();
        // An empty map fails here too, as does one with several keys.
        if (members.size() != 1) return unexpected(invalid_value(value, "map with a single key"));
        const Member& member = members.front();
        const auto index = index_of(member.key.view());
        if (!index) {
            return unexpected(unknown_variant(member.key.view(), names, member.key_end));
        }
        // A variant with data, such as {"A": 1}, fails as "invalid type: integer `1`, expected
        // unit".
        if (!member.value.is_null()) return unexpected(invalid_type(member.value, "unit"));
        return *index;
    }
    return unexpected(invalid_type(value, "string or map"));
}

Expected<void, JsonError> read_map(
    const Value& value, const std::function<Expected<void, JsonError>(const Member&)>& entry) {
    // Hands every member to `entry` in stored order, repeats included; the first error returned
    // stops the walk.
    if (!value.is_object()) return unexpected(invalid_type(value, "a map"));
    for (const Member& member : value.members()) OV_TRY_VOID(entry(member));
    return {};
}

Expected<void, JsonError> read_seq(
    const Value& value, const std::function<Expected<void, JsonError>(const Value&)>& element) {
    if (!value.is_array()) return unexpected(invalid_type(value, "a sequence"));
    for (const Value& each : value.elements()) OV_TRY_VOID(element(each));
    return {};
}

// ---- records --------------------------------------------------------------

RecordPolicy stored_record(std::string_view name) {
    // Uses RecordPolicy's default settings, with only the name set.
    return RecordPolicy{name};
}

// Members are visited by name, the last of a repeated name wins, and extra array elements fail as
// invalid length.
RecordPolicy value_record(std::string_view name) {
    RecordPolicy policy{name};
    policy.order = RecordPolicy::Order::ByName;
    policy.repeated = RecordPolicy::Repeated::LastWins;
    policy.surplus = RecordPolicy::Surplus::InvalidLength;
    return policy;
}

Expected<void, JsonError> read_record(const Value& value, const RecordPolicy& policy,
                                      std::span<const Field> fields) {
    if (value.is_object()) return read_object_record(value, policy, fields);
    if (value.is_array()) return read_array_record(value, policy, fields);
    // Any value that is neither an object nor an array fails, e.g. null gives "invalid type: null,
    // expected struct Name".
    return unexpected(invalid_type(value, "struct " + std::string(policy.name)));
}

Expected<void, JsonError> read_record(const Value& value, const RecordPolicy& policy,
                                      std::initializer_list<Field> fields) {
    // Lets callers write the field list inline; the list lives only until the call returns.
    return read_record(value, policy, std::span<const Field>(fields.begin(), fields.size()));
}

// Each into overload pairs an output variable with the matching reader; the optional ones pass
// through into_optional.
FieldRead into(std::string& out) {
    return into(out, read_string);
}
FieldRead into(SecureString& out) {
    return into(out, read_secure_string);
}
FieldRead into(bool& out) {
    return into(out, read_bool);
}
FieldRead into(std::uint8_t& out) {
    return into(out, read_u8);
}
FieldRead into(std::uint16_t& out) {
    return into(out, read_u16);
}
FieldRead into(std::uint32_t& out) {
    return into(out, read_u32);
}
FieldRead into(std::uint64_t& out) {
    return into(out, read_u64);
}
FieldRead into(std::int64_t& out) {
    return into(out, read_i64);
}
FieldRead into(std::optional<std::string>& out) {
    return into_optional(out, read_string);
}
FieldRead into(std::optional<SecureString>& out) {
    return into_optional(out, read_secure_string);
}
FieldRead into(std::optional<bool>& out) {
    return into_optional(out, read_bool);
}

}  // namespace ombrevale::json
