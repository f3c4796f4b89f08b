#include "support/vectors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ombrevale::testing {

class VectorParser {
  public:
    explicit VectorParser(std::string_view text) : text_(text) {}

    VectorValue document() {
        VectorValue v = value();
        skip_space();
        if (at_ != text_.size()) fail("trailing data");
        return v;
    }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("vector JSON: ") + what + " at offset " +
                                 std::to_string(at_));
    }
    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    char peek() {
        skip_space();
        if (at_ >= text_.size()) fail("unexpected end");
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) fail("unexpected character");
        ++at_;
    }

    VectorValue value() {
        VectorValue v;
        const char c = peek();
        if (c == '{') {
            v.kind_ = VectorValue::Kind::Object;
            ++at_;
            if (peek() == '}') return ++at_, v;
            do {
                std::string key = string();
                expect(':');
                v.members_.emplace_back(std::move(key), value());
            } while (peek() == ',' && ++at_);
            expect('}');
        } else if (c == '[') {
            v.kind_ = VectorValue::Kind::Array;
            ++at_;
            if (peek() == ']') return ++at_, v;
            do v.items_.push_back(value());
            while (peek() == ',' && ++at_);
            expect(']');
        } else if (c == '"') {
            v.kind_ = VectorValue::Kind::String;
            v.text_ = string();
        } else {
            const std::size_t start = at_;
            while (at_ < text_.size() &&
                   std::string_view("+-.0123456789eEtruefalsn").find(text_[at_]) !=
                       std::string_view::npos)
                ++at_;
            v.text_ = std::string(text_.substr(start, at_ - start));
            if (v.text_ == "true" || v.text_ == "false") {
                v.kind_ = VectorValue::Kind::Bool;
            } else if (v.text_ == "null") {
                v.kind_ = VectorValue::Kind::Null;
            } else if (!v.text_.empty() &&
                       (v.text_[0] == '-' || (v.text_[0] >= '0' && v.text_[0] <= '9'))) {
                v.kind_ = VectorValue::Kind::Number;
            } else {
                fail("bad literal");
            }
        }
        return v;
    }

    void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    unsigned hex4() {
        if (at_ + 4 > text_.size()) fail("short \\u escape");
        const unsigned v = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
        at_ += 4;
        return v;
    }

    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (at_ >= text_.size()) fail("unterminated string");
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) fail("unterminated escape");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                        at_ += 2;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                    }
                    append_utf8(out, cp);
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

const VectorValue& VectorValue::operator[](std::string_view key) const {
    if (kind_ == Kind::Object)
        for (const auto& [k, v] : members_)
            if (k == key) return v;
    throw std::runtime_error("vector JSON: no member " + std::string(key));
}

bool VectorValue::has(std::string_view key) const {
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
    if (kind_ != Kind::Number || text_.find_first_of(".eE") != std::string::npos)
        throw std::runtime_error("vector JSON: not an integer");
    return std::stoll(text_);
}

bool VectorValue::boolean() const {
    if (kind_ != Kind::Bool) throw std::runtime_error("vector JSON: not a boolean");
    return text_ == "true";
}

VectorValue parse_vectors(std::string_view json) {
    return VectorParser(json).document();
}

VectorValue load_vectors(std::string_view name) {
    const std::string path = std::string(OMBREVALE_VECTORS_DIR) + "/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return parse_vectors(content.str());
}

std::vector<std::uint8_t> unhex(std::string_view hex) {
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

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace ombrevale::testing
