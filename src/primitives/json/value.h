// The parsed JSON document (DOM). Every text it stores (string values,
// object keys, raw number tokens) lives in SecureString, and every array and
// object in a wiping vector, so a document read from a decrypted payload
// leaves nothing behind when it is released.
//
// Objects keep every member in input order, repeats included: each record
// reader decides whether a repeat is refused or the last one counts. Numbers
// keep their raw token, so a reader can tell the integer 1 from 1.0, 1e0 or
// -0, and also carry their parsed value. Every value parsed from text knows
// where it stood, for the readers' error messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "primitives/json/json_error.h"
#include "primitives/secure_memory.h"

namespace ombrevale::json {

class Value;
struct Member;

using Array = std::vector<Value, WipingAllocator<Value>>;
using Object = std::vector<Member, WipingAllocator<Member>>;

class Value {
  public:
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    // How a number token reads, as serde_json reads it: a token without
    // fraction or exponent is U64 when it is non-negative and fits, I64 when
    // it is negative and fits; everything else (a fraction, an exponent, -0,
    // an integer beyond 64 bits) is F64.
    enum class NumberKind : std::uint8_t { U64, I64, F64 };

    // Null. The special members are defined below Member, which must be
    // complete where a Value's arrays and objects are built or destroyed.
    Value();
    ~Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;

    // Builders for values made in code (their positions are unknown).
    static Value null();
    static Value boolean(bool b);
    static Value string(std::string_view text);
    static Value string(SecureString text);
    static Value integer(std::uint64_t n);
    static Value integer(std::int64_t n);
    static Value array(Array elements);
    static Value object(Object members);

    // Builds a number from a token the caller has already checked against
    // the JSON number grammar, with its kind and parsed value. The reader
    // uses it; nothing else needs to.
    static Value number(SecureString token, NumberKind kind, std::uint64_t u, std::int64_t i,
                        double d);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_bool() const { return kind_ == Kind::Bool; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }

    // Contents. Calling one on a value of another kind aborts (a programming
    // error: readers test the kind first or use the helpers of record.h).
    bool as_bool() const;
    std::string_view as_string() const;  // decoded, valid UTF-8
    const SecureString& string_storage() const;
    const Array& elements() const;
    const Object& members() const;

    // Numbers. number_token() is the token exactly as written in the input
    // (or as built); the others give the parsed value.
    NumberKind number_kind() const;
    std::string_view number_token() const;
    // True for U64 and I64 numbers (no fraction, no exponent, not -0, fits).
    bool is_integer() const;
    std::uint64_t as_u64() const;  // U64 numbers only
    std::int64_t as_i64() const;   // I64 numbers only
    // The number as a double: exact for F64 numbers (correctly rounded from
    // the token), converted for U64 and I64.
    double as_double() const;

    // The last member named `key` of an object (the value a reader with
    // "last one counts" takes), or nullptr when there is none or this is not
    // an object.
    const Value* find(std::string_view key) const;

    // Where the value starts (the place just before its first byte) and where
    // it ends (the place just after its last byte).
    Position start() const { return start_; }
    Position end() const { return end_; }
    void set_positions(Position start, Position end) {
        start_ = start;
        end_ = end;
    }

    // Structural equality: kinds, booleans, number tokens byte for byte,
    // strings, elements, and members (keys and values) in order. Positions
    // are not compared.
    bool operator==(const Value& other) const;

  private:
    Kind kind_ = Kind::Null;
    NumberKind number_kind_ = NumberKind::U64;
    bool bool_ = false;
    std::uint64_t u64_ = 0;
    std::int64_t i64_ = 0;
    double f64_ = 0.0;
    SecureString text_;  // string value or number token
    Array array_;
    Object object_;
    Position start_;
    Position end_;
};

struct Member {
    SecureString key;
    // Place just after the key's closing quote, where serde_json reports an
    // unknown variant given as an object key.
    Position key_end;
    // Place just before the member's colon, where serde_json reports
    // "duplicate field" and "unknown field".
    Position key_position;
    Value value;

    bool operator==(const Member& other) const;
};

inline Value::Value() = default;
inline Value::~Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value Value::null() {
    return Value();
}

}  // namespace ombrevale::json
