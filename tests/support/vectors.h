// Test-only access to the published vector files, read with the project's
// JSON reader. Malformed input or a missing member throws
// std::runtime_error, which fails the calling test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "primitives/json/value.h"

namespace ombrevale::testing {

class VectorValue {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return kind_; }
    // The member `key` of an object; throws when absent.
    const VectorValue& operator[](std::string_view key) const;
    bool has(std::string_view key) const;
    // The items of an array.
    const std::vector<VectorValue>& items() const;
    // A string's text.
    const std::string& str() const;
    // A number without fraction or exponent.
    std::int64_t integer() const;
    bool boolean() const;

  private:
    friend VectorValue from_json(const json::Value& value);
    Kind kind_ = Kind::Null;
    std::string text_;  // string contents, or a number's text, or "true"/"false"
    std::vector<VectorValue> items_;
    std::vector<std::pair<std::string, VectorValue>> members_;
};

// Parses the file `name` of the shared vectors folder.
VectorValue load_vectors(std::string_view name);
// Parses JSON text.
VectorValue parse_vectors(std::string_view json);
// Decodes hexadecimal digits of either case; throws on bad input.
std::vector<std::uint8_t> unhex(std::string_view hex);
// A copy of the bytes of a text.
std::vector<std::uint8_t> byte_vector(std::string_view text);

}  // namespace ombrevale::testing
