/*
 * Converts the project's JSON values into VectorValue trees, which throw std::runtime_error on a
 * wrong kind or a missing member. Files are read whole from the vectors folder and parsed
 * recursively. Numbers keep their original token text and are converted only when integer() asks
 * for them.
 */
#include "support/vectors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ombrevale/test_paths.h"
#include "primitives/json/reader.h"

namespace ombrevale::testing {

// Recurses through arrays and objects. Object members keep their file order, and duplicate keys
// are kept as well.
VectorValue from_json(const json::Value& value) {
    VectorValue out;
    switch (value.kind()) {
        case json::Value::Kind::Null:
            out.kind_ = VectorValue::Kind::Null;
            break;
        case json::Value::Kind::Bool:
            out.kind_ = VectorValue::Kind::Bool;
            out.text_ = value.as_bool() ? "true" : "false";
            break;
        case json::Value::Kind::Number:
            out.kind_ = VectorValue::Kind::Number;
            // Keeping the token text avoids loss of precision until a test reads the value.
            out.text_ = std::string(value.number_token());
            break;
        case json::Value::Kind::String:
            out.kind_ = VectorValue::Kind::String;
            out.text_ = std::string(value.as_string());
            break;
        case json::Value::Kind::Array:
            out.kind_ = VectorValue::Kind::Array;
            for (const json::Value& element : value.elements())
                out.items_.push_back(from_json(element));
            break;
        case json::Value::Kind::Object:
            out.kind_ = VectorValue::Kind::Object;
            for (const json::Member& member : value.members())
                out.members_.emplace_back(std::string(member.key.view()), from_json(member.value));
            break;
    }
    return out;
}

const VectorValue& VectorValue::operator[](std::string_view key) const {
    // On duplicate keys, the first member wins.
    if (kind_ == Kind::Object)
        for (const auto& [k, v] : members_)
            if (k == key) return v;
    throw std::runtime_error("vector JSON: no member " + std::string(key));
}

bool VectorValue::has(std::string_view key) const {
    // Needs no kind check, because members_ is filled only for objects; any other kind simply
    // answers false.
    for (const auto& member : members_)
        if (member.first == key) return true;
    return false;
}

const std::vector<VectorValue>& VectorValue::items() const {
    if (kind_ != Kind::Array) throw std::runtime_error("vector JSON: not an array");
    return items_;
}

const std::string& VectorValue::str() const {
    if (kind_ != Kind::String) throw std::runtime_error("vector JSON: not a string");
    return text_;
}

std::int64_t VectorValue::integer() const {
    // Any '.', 'e' or 'E' rejects the number. For example, "12" gives 12, while "1e2" throws.
    // std::stoll throws on values outside the int64 range.
    if (kind_ != Kind::Number || text_.find_first_of(".eE") != std::string::npos)
        throw std::runtime_error("vector JSON: not an integer");
    return std::stoll(text_);
}

bool VectorValue::boolean() const {
    if (kind_ != Kind::Bool) throw std::runtime_error("vector JSON: not a boolean");
    // Only Bool values reach this line, so text_ is exactly "true" or "false".
    return text_ == "true";
}

VectorValue parse_vectors(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) throw std::runtime_error("vector JSON: " + parsed.error().message);
    return from_json(*parsed);
}

VectorValue load_vectors(std::string_view name) {
    const std::string path = std::string(OMBREVALE_VECTORS_DIR) + "/" + std::string(name);
    // The file is read in binary mode so its bytes reach the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return parse_vectors(content.str());
}

std::vector<std::uint8_t> unhex(std::string_view hex) {
    // An odd length cannot form whole bytes.
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex length");
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("bad hex digit");
    };
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

std::vector<std::uint8_t> byte_vector(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace ombrevale::testing
