/*
 * Writes compact JSON into whichever of two targets the constructor set, keeping a stack of frames
 * for the open arrays and objects. A frame records whether it is an object and whether it has no
 * element yet, which decides when a comma goes in. key_pending_ marks that a key has been written
 * and its value is due. before_value, called by every value writer, checks that order and adds the
 * comma; done_ refuses a second top-level value. value() walks a parsed Value recursively through
 * the same calls.
 */
#include "primitives/json/writer.h"

#include <charconv>
#include <cstdlib>

namespace ombrevale::json {
namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The escape of byte c, or nullptr when it is copied unchanged. Control
// bytes without a short form use \u00XX and are handled by the caller.
const char* short_escape(unsigned char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

}  // namespace

void Writer::append(std::string_view text) {
    // The constructor sets exactly one of plain_ and secure_, so the else branch is the
    // SecureString target.
    if (plain_ != nullptr) {
        plain_->append(text);
    } else {
        secure_->append(text);
    }
}

void Writer::before_value() {
    // At top level the only check is that no value was written before. done_ becomes true as soon
    // as the value begins, so complete() also needs the stack to be empty.
    if (stack_.empty()) {
        require(!done_);
        done_ = true;
        return;
    }
    Frame& frame = stack_.back();
    // Inside an object, key() already wrote the comma, so this only consumes the pending key. A
    // value with no key before it aborts.
    if (frame.object) {
        require(key_pending_);
        key_pending_ = false;
        return;
    }
    // In an array the first element gets no comma: [1,2] is written as "[", "1", then ",2".
    if (!frame.first) append(",");
    frame.first = false;
}

Writer& Writer::begin_object() {
    before_value();
    append("{");
    stack_.push_back({true, true});
    return *this;
}

Writer& Writer::end_object() {
    // Closing right after a key, before its value, aborts, so {"a":} cannot be produced.
    require(!stack_.empty() && stack_.back().object && !key_pending_);
    stack_.pop_back();
    append("}");
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    append("[");
    stack_.push_back({false, true});
    return *this;
}

Writer& Writer::end_array() {
    require(!stack_.empty() && !stack_.back().object);
    stack_.pop_back();
    append("]");
    return *this;
}

Writer& Writer::key(std::string_view name) {
    // key writes the comma itself and sets key_pending_, which blocks a second key until a value
    // has been written.
    require(!stack_.empty() && stack_.back().object && !key_pending_);
    Frame& frame = stack_.back();
    if (!frame.first) append(",");
    frame.first = false;
    append_escaped(name);
    append(":");
    key_pending_ = true;
    return *this;
}

void Writer::append_escaped(std::string_view text) {
    append("\"");
    // Bytes that need no escape are copied in one slice per run, not one at a time.
    std::size_t run = 0;  // start of the bytes not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x20 up, other than the quote and the backslash, pass through. That includes
        // 0x7F and every byte of a UTF-8 multibyte sequence, since those are all at least 0x80.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        append(text.substr(run, i - run));
        run = i + 1;
        if (const char* escape = short_escape(c)) {
            append(escape);
        } else {
            static const char kHex[] = "0123456789abcdef";
            const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            append(std::string_view(unicode, sizeof unicode));
        }
    }
    // The tail after the last escaped byte, or the whole text when nothing needed escaping.
    append(text.substr(run));
    append("\"");
}

Writer& Writer::string(std::string_view text) {
    before_value();
    append_escaped(text);
    return *this;
}

Writer& Writer::boolean(bool b) {
    before_value();
    append(b ? "true" : "false");
    return *this;
}

Writer& Writer::null() {
    before_value();
    append("null");
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t n) {
    char buffer[24];
    // The same bound: at most 20 digits for uint64_t, or a sign and 19 digits for int64_t.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return number_token(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Writer& Writer::signed_integer(std::int64_t n) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return number_token(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Writer& Writer::number_token(std::string_view token) {
    before_value();
    append(token);
    return *this;
}

Writer& Writer::value(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return null();
        case Value::Kind::Bool:
            return boolean(v.as_bool());
        case Value::Kind::Number:
            // Numbers go out as their tokens, so a parsed 1.0 or 1e0 comes back byte for byte
            // instead of being reformatted.
            return number_token(v.number_token());
        case Value::Kind::String:
            return string(v.as_string());
        case Value::Kind::Array:
            begin_array();
            for (const Value& element : v.elements()) value(element);
            return end_array();
        case Value::Kind::Object:
            begin_object();
            // Repeated keys are written again in their order, so every duplicate in the input
            // stays in the output.
            for (const Member& member : v.members()) {
                key(member.key.view());
                value(member.value);
            }
            return end_object();
    }
    return *this;
}

std::string to_json(const Value& value) {
    std::string out;
    // The temporary Writer appends into `out`, which starts empty, so the result holds exactly the
    // one value once the statement ends.
    Writer(out).value(value);
    return out;
}

SecureString to_secure_json(const Value& value) {
    SecureString out;
    Writer(out).value(value);
    return out;
}

}  // namespace ombrevale::json
