/*
 * Builds Values and hands back their contents, aborting when an accessor is called on a value of
 * another kind. Each builder starts from a null Value and sets only the kind and the fields that
 * kind uses. Strings and number tokens share the one SecureString field `text_`. Integers built in
 * code get a decimal token from to_chars, so equality, which compares tokens, treats a built 5 and
 * a parsed 5 alike. `find` walks members from the back, so the last of repeated keys counts.
 */
#include "primitives/json/value.h"

#include <charconv>
#include <cstdlib>

namespace ombrevale::json {
namespace {

// Aborts instead of returning, so a wrong-kind access stops the process rather than reading
// another kind's field.
void require(bool condition) {
    if (!condition) std::abort();
}

template <class Int>
SecureString decimal(Int n) {
    // 24 bytes hold the longest 64-bit decimal: 20 digits for UINT64_MAX, or a sign and 19 digits
    // for INT64_MIN. So to_chars always succeeds here and result.ptr marks the end.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return SecureString(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

}  // namespace

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

Value Value::string(std::string_view text) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = SecureString(text);
    return v;
}

Value Value::string(SecureString text) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = std::move(text);
    return v;
}

Value Value::integer(std::uint64_t n) {
    return number(decimal(n), NumberKind::U64, n, 0, static_cast<double>(n));
}

Value Value::integer(std::int64_t n) {
    // Non-negative signed values take the unsigned builder, so integer(int64_t{5}) is U64 like a
    // parsed "5"; only negatives are I64.
    if (n >= 0) return integer(static_cast<std::uint64_t>(n));
    return number(decimal(n), NumberKind::I64, 0, n, static_cast<double>(n));
}

Value Value::array(Array elements) {
    Value v;
    v.kind_ = Kind::Array;
    v.array_ = std::move(elements);
    return v;
}

Value Value::object(Object members) {
    Value v;
    v.kind_ = Kind::Object;
    v.object_ = std::move(members);
    return v;
}

// Stores every parsed form as given; the accessors choose by kind, so `u` matters only for U64 and
// `i` only for I64.
Value Value::number(SecureString token, NumberKind kind, std::uint64_t u, std::int64_t i,
                    double d) {
    Value v;
    v.kind_ = Kind::Number;
    v.number_kind_ = kind;
    v.text_ = std::move(token);
    v.u64_ = u;
    v.i64_ = i;
    v.f64_ = d;
    return v;
}

bool Value::as_bool() const {
    require(is_bool());
    return bool_;
}

std::string_view Value::as_string() const {
    require(is_string());
    return text_.view();
}

const SecureString& Value::string_storage() const {
    require(is_string());
    return text_;
}

const Array& Value::elements() const {
    require(is_array());
    return array_;
}

const Object& Value::members() const {
    require(is_object());
    return object_;
}

Value::NumberKind Value::number_kind() const {
    require(is_number());
    return number_kind_;
}

std::string_view Value::number_token() const {
    require(is_number());
    return text_.view();
}

bool Value::is_integer() const {
    // Both U64 and I64 count, but as_u64 and as_i64 each abort on the other kind, so callers must
    // check number_kind before choosing.
    return is_number() && number_kind_ != NumberKind::F64;
}

std::uint64_t Value::as_u64() const {
    require(is_number() && number_kind_ == NumberKind::U64);
    return u64_;
}

std::int64_t Value::as_i64() const {
    require(is_number() && number_kind_ == NumberKind::I64);
    return i64_;
}

// For U64 values above 2^53 the conversion rounds: 2^53+1 becomes 2^53.
double Value::as_double() const {
    require(is_number());
    switch (number_kind_) {
        case NumberKind::U64:
            return static_cast<double>(u64_);
        case NumberKind::I64:
            return static_cast<double>(i64_);
        case NumberKind::F64:
            return f64_;
    }
    return f64_;
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    // Scanning from the back makes find("a") on {"a":1,"a":2} return the 2; the cost is linear in
    // the member count.
    for (auto it = object_.rbegin(); it != object_.rend(); ++it) {
        if (it->key.view() == key) return &it->value;
    }
    return nullptr;
}

bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return bool_ == other.bool_;
        case Kind::Number:
        case Kind::String:
            // Numbers compare by token, so 1, 1.0 and 1e0 are all unequal even though their
            // doubles match.
            return text_.view() == other.text_.view();
        case Kind::Array:
            return array_ == other.array_;
        case Kind::Object:
            return object_ == other.object_;
    }
    return false;
}

// key_end and key_position are not compared, just as Value ignores its positions.
bool Member::operator==(const Member& other) const {
    return key.view() == other.key.view() && value == other.value;
}

}  // namespace ombrevale::json
