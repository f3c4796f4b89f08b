// The one JSON writer: compact text (no whitespace), members in the order
// the caller writes them, into a std::string or, for records that hold
// secrets, a SecureString (nothing is staged in other storage).
//
// Strings are escaped as serde_json escapes them: the quotation mark and the
// backslash as \" and \\, the controls 0x08, 0x0C, 0x0A, 0x0D, 0x09 as \b \f
// \n \r \t, every other byte below 0x20 as \u00XX with lowercase hex digits;
// every other byte, the solidus, 0x7F and non-ASCII UTF-8 included, is
// copied unchanged. Texts must be valid UTF-8 (the reader's strings always
// are); the writer does not check.
//
// The writer cannot fail. Calling it out of order (a value where a key is
// due, a key outside an object, closing what is not open, a second
// top-level value) is a programming error and aborts.
//
//   Writer w(out);
//   w.begin_object();
//   w.key("version").integer(1);
//   w.key("crypto_suite").string("OMBREVALE-NATIVE-VAULT-v1");
//   w.key("security").null();
//   w.end_object();   // {"version":1,"crypto_suite":"...","security":null}
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/json/value.h"
#include "primitives/secure_memory.h"

namespace ombrevale::json {

class Writer {
  public:
    explicit Writer(std::string& out) : plain_(&out) {}
    explicit Writer(SecureString& out) : secure_(&out) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    // The next member's name; the next call writes its value.
    Writer& key(std::string_view name);

    Writer& string(std::string_view text);
    Writer& boolean(bool b);
    Writer& null();
    template <std::integral T>
    requires(!std::same_as<T, bool>) Writer& integer(T n) {
        if constexpr (std::is_signed_v<T>) {
            return signed_integer(n);
        } else {
            return unsigned_integer(n);
        }
    }
    // A number already in JSON form (a Value's token, or a double formatted
    // by format_double), written as it is.
    Writer& number_token(std::string_view token);
    // A whole parsed value: members in their order, repeats included,
    // numbers as their tokens.
    Writer& value(const Value& v);

    // True once one complete top-level value has been written.
    bool complete() const { return done_ && stack_.empty(); }

  private:
    struct Frame {
        bool object;
        bool first;
    };
    Writer& unsigned_integer(std::uint64_t n);
    Writer& signed_integer(std::int64_t n);
    void before_value();
    void append(std::string_view text);
    void append_escaped(std::string_view text);

    std::string* plain_ = nullptr;
    SecureString* secure_ = nullptr;
    std::vector<Frame> stack_;
    bool key_pending_ = false;
    bool done_ = false;
};

// A value as compact JSON text.
std::string to_json(const Value& value);
SecureString to_secure_json(const Value& value);

}  // namespace ombrevale::json
