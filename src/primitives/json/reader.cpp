/*
 * A recursive-descent JSON parser that follows serde_json's grammar, error messages and error
 * places, and builds a Value tree whose strings and number tokens sit in SecureString. Parser
 * walks one string_view with a single cursor i_. parse_value dispatches on the first byte to the
 * ident, string, array, object and number readers, and each leaves i_ just past what it consumed.
 * Only skip_whitespace advances the line counters, which feed here() for every value's start and
 * end positions. Error places are instead recounted from the start of the input. Containers nested
 * past the depth limit fail, and anything other than whitespace after the top value is rejected.
 */
#include "primitives/json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ombrevale::json {
namespace {

// Error texts; error_at appends " at line L column C" to each.
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::size_t kTypicalMembers = 8;
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// peek returns bytes as 0 to 255, so -1 can never be mistaken for input.
constexpr int kEnd = -1;

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
// Both scan the whole text without an early exit, which the compiler
// vectorises; strings are short enough that stopping early gains nothing.
bool has_control(std::string_view text) {
    // found becomes non-zero exactly when some byte is below 0x20.
    unsigned char found = 0;
    for (const char c : text)
        found |= static_cast<unsigned char>(static_cast<unsigned char>(c) < 0x20);
    return found != 0;
}

bool ascii(std::string_view text) {
    unsigned char high = 0;
    // The OR of all bytes has its high bit set exactly when some byte is 0x80 or above.
    for (const char c : text) high |= static_cast<unsigned char>(c);
    return (high & 0x80) == 0;
}

bool valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        // The second-byte bounds exclude bad forms. The lead range C2-DF excludes overlong
        // two-byte forms. E0 needs A0+ to exclude overlong three-byte forms. ED stops at 9F to
        // exclude surrogates. F0 needs 90+, and F4 stops at 8F to cap at U+10FFFF. So ED A0 80
        // fails at its second byte.
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The remaining length is checked before p[1] is read.
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

// Callers pass only non-surrogate values up to U+10FFFF; for example U+00E9 becomes C3 A9.
void push_utf8(SecureString& out, std::uint32_t cp) {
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

// Decimal exponent of the first significant digit of a number token (value
// = d.ddd x 10^result). Only asked when the double conversion reports the
// value out of range, to tell overflow (result >= 0) from underflow.
long long magnitude(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-') ++i;
    // For example, "0.00123e5" has 1 integer digit, its first significant digit at index 3 and
    // exponent 5. That gives 1 - 1 - 3 + 5 = 2, and 123 is indeed 1.23e2.
    long long integer_digits = 0;
    long long first_significant = -1;  // index among all mantissa digits
    long long index = 0;
    bool in_fraction = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '.') {
            in_fraction = true;
            continue;
        }
        if (!is_digit(c)) break;
        if (!in_fraction) ++integer_digits;
        if (c != '0' && first_significant < 0) first_significant = index;
        ++index;
    }
    // A mantissa of only zeros returns the smallest value, so it is always treated as underflow.
    if (first_significant < 0) return std::numeric_limits<long long>::min();
    long long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
        for (; i < token.size(); ++i) {
            // The clamp keeps a very long exponent from overflowing long long; any exponent this
            // large already decides the sign of the result.
            exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    return integer_digits - 1 - first_significant + exponent;
}

class Parser {
  public:
    // The caller's depth is capped at kMaxDepthLimit whatever it asks for.
    Parser(std::string_view in, std::size_t max_depth)
        : in_(in), max_depth_(std::min(max_depth, kMaxDepthLimit)) {}

    Expected<Value, JsonError> run() {
        OV_TRY(Value value, parse_value(1));
        // The place of the first stray byte is reported; whitespace alone after the value is
        // accepted.
        if (skip_whitespace() != kEnd) return fail_peek(kTrailingCharacters);
        return value;
    }

  private:
    int peek() const { return i_ < in_.size() ? static_cast<unsigned char>(in_[i_]) : kEnd; }

    // Only space, tab, CR and LF are skipped. Each LF advances line_ and resets line_start_, which
    // here() relies on.
    int skip_whitespace() {
        while (i_ < in_.size()) {
            const char c = in_[i_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                ++i_;
                ++line_;
                line_start_ = i_;
            } else {
                break;
            }
        }
        return peek();
    }

    // The place before byte i_ while parsing succeeds: line feeds only ever
    // pass through skip_whitespace, which keeps line_ and line_start_.
    Position here() const { return {line_, i_ - line_start_}; }

    // The place before byte `index`, counted from the start (errors only).
    Position position_of(std::size_t index) const {
        Position p{1, 0};
        std::size_t start_of_line = 0;
        for (std::size_t k = 0; k < index; ++k) {
            if (in_[k] == '\n') {
                ++p.line;
                start_of_line = k + 1;
            }
        }
        p.column = index - start_of_line;
        return p;
    }

    // serde_json's two error places: after the last byte consumed, and at
    // the byte it peeked without consuming.
    Unexpected<JsonError> fail(std::string_view message) const {
        // This is the place after the last consumed byte.
        return Unexpected<JsonError>(error_at(message, position_of(i_)));
    }
    Unexpected<JsonError> fail_peek(std::string_view message) const {
        // Adding one makes the column point at the peeked byte. In "[1 2", failing at '2' (index
        // 3) gives column 4. At end of input the place is capped at the input size.
        return Unexpected<JsonError>(error_at(message, position_of(std::min(in_.size(), i_ + 1))));
    }

    Expected<Value, JsonError> parse_value(std::size_t depth) {
        const int c = skip_whitespace();
        if (c == kEnd) return fail_peek(kEofValue);
        // The start is taken after whitespace, so it points at the value's first byte.
        const Position start = here();
        Value value;
        switch (c) {
            case 'n':
                ++i_;
                // null keeps the default-constructed value.
                OV_TRY_VOID(parse_ident("ull"));
                break;
            case 't':
                ++i_;
                OV_TRY_VOID(parse_ident("rue"));
                value = Value::boolean(true);
                break;
            case 'f':
                ++i_;
                OV_TRY_VOID(parse_ident("alse"));
                value = Value::boolean(false);
                break;
            case '"': {
                ++i_;
                OV_TRY(SecureString text, parse_string());
                value = Value::string(std::move(text));
                break;
            }
            case '[': {
                // Top-level containers are depth 1, so max_depth_ 1 admits [1] but rejects [[1]].
                // The check runs before the bracket is consumed, so the error points at that
                // bracket.
                if (depth > max_depth_) return fail_peek(kRecursionLimit);
                ++i_;
                OV_TRY(Array elements, parse_array(depth));
                value = Value::array(std::move(elements));
                break;
            }
            case '{': {
                if (depth > max_depth_) return fail_peek(kRecursionLimit);
                ++i_;
                OV_TRY(Object members, parse_object(depth));
                value = Value::object(std::move(members));
                break;
            }
            default:
                if (c == '-' || is_digit(c)) {
                    OV_TRY(Value number, parse_number());
                    value = std::move(number);
                    break;
                }
                return fail_peek(kExpectedValue);
        }
        // Every kind of value gets its start and its end, the place just after its last byte.
        value.set_positions(start, here());
        return value;
    }

    // EOF and a wrong byte are told apart: "nul" fails with EOF while parsing a value, and "nux"
    // fails with expected ident just after the 'x'.
    Expected<void, JsonError> parse_ident(std::string_view rest) {
        for (const char expected : rest) {
            if (i_ == in_.size()) return fail(kEofValue);
            if (in_[i_++] != expected) return fail(kExpectedIdent);
        }
        return {};
    }

    Expected<Array, JsonError> parse_array(std::size_t depth) {
        Array elements;
        bool first = true;
        for (;;) {
            int c = skip_whitespace();
            if (c == kEnd) return fail_peek(kEofList);
            if (c == ']') {
                ++i_;
                return elements;
            }
            // The first element needs no comma. After any later comma, a ']' is a trailing comma,
            // as in "[1,]", and end of input is EOF while parsing a value.
            if (first) {
                first = false;
            } else if (c == ',') {
                ++i_;
                c = skip_whitespace();
                if (c == ']') return fail_peek(kTrailingComma);
                if (c == kEnd) return fail_peek(kEofValue);
            } else {
                return fail_peek(kExpectedListCommaOrEnd);
            }
            OV_TRY(Value element, parse_value(depth + 1));
            elements.push_back(std::move(element));
        }
    }

    Expected<Object, JsonError> parse_object(std::size_t depth) {
        Object members;
        // Records hold a handful of members: growing one at a time would
        // allocate, move and wipe the members several times over.
        members.reserve(kTypicalMembers);
        bool first = true;
        for (;;) {
            int c = skip_whitespace();
            if (c == kEnd) return fail_peek(kEofObject);
            if (c == '}') {
                ++i_;
                return members;
            }
            // On the first iteration a leading comma is not consumed, so "{,}" fails with "key
            // must be a string".
            if (c == ',' && !first) {
                ++i_;
                c = skip_whitespace();
            } else if (first) {
                first = false;
            } else {
                return fail_peek(kExpectedObjectCommaOrEnd);
            }
            if (c == '}') return fail_peek(kTrailingComma);
            if (c == kEnd) return fail_peek(kEofValue);
            if (c != '"') return fail_peek(kKeyMustBeString);
            ++i_;
            Member member;
            OV_TRY(SecureString key, parse_string());
            member.key = std::move(key);
            // key_end is just after the closing quote of the key, and key_position is where the
            // colon should be, after any whitespace.
            member.key_end = here();
            c = skip_whitespace();
            member.key_position = here();
            if (c == kEnd) return fail_peek(kEofObject);
            if (c != ':') return fail_peek(kExpectedColon);
            ++i_;
            OV_TRY(Value value, parse_value(depth + 1));
            member.value = std::move(value);
            // Members are kept in input order, and a repeated key is pushed as another member.
            members.push_back(std::move(member));
        }
    }

    // After the opening quote; leaves i_ after the closing quote.
    Expected<SecureString, JsonError> parse_string() {
        SecureString out;
        // The fast path is taken only when no backslash or control byte lies before the next
        // quote. If a backslash is present, that quote may itself be escaped, so the escaping loop
        // below handles it.
        const std::size_t quote = in_.find('"', i_);
        if (quote != std::string_view::npos) {
            const std::string_view plain = in_.substr(i_, quote - i_);
            // Most strings (keys, Base64, hex) hold no escape: copy them in one
            // piece and validate only when a byte is not ASCII.
            if (plain.find('\\') == std::string_view::npos && !has_control(plain)) {
                out.reserve(plain.size());
                out.append(plain);
                i_ = quote + 1;
                // Only text with a byte at or above 0x80 needs the UTF-8 check.
                if (!ascii(plain) && !valid_utf8(out.view())) return fail(kInvalidUnicode);
                return out;
            }
            // The distance to the next quote is only a size hint for the escaped path.
            out.reserve(quote - i_);
        }
        for (;;) {
            const std::size_t chunk = i_;
            while (i_ < in_.size()) {
                const auto c = static_cast<unsigned char>(in_[i_]);
                // Each chunk runs up to a quote, a backslash or a raw control byte.
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++i_;
            }
            // No closing quote exists before the end of input.
            if (i_ == in_.size()) return fail(kEofString);
            out.append(in_.substr(chunk, i_ - chunk));
            const char c = in_[i_++];
            if (c == '"') {
                // The whole result is checked once, after escapes have been expanded.
                if (!valid_utf8(out.view())) return fail(kInvalidUnicode);
                return out;
            }
            if (c != '\\') return fail(kControlCharacter);
            OV_TRY_VOID(parse_escape(out));
        }
    }

    // After the backslash.
    Expected<void, JsonError> parse_escape(SecureString& out) {
        if (i_ == in_.size()) return fail(kEofString);
        switch (in_[i_++]) {
            case '"':
                out.push_back('"');
                return {};
            case '\\':
                out.push_back('\\');
                return {};
            case '/':
                out.push_back('/');
                return {};
            case 'b':
                out.push_back('\b');
                return {};
            case 'f':
                out.push_back('\f');
                return {};
            case 'n':
                out.push_back('\n');
                return {};
            case 'r':
                out.push_back('\r');
                return {};
            case 't':
                out.push_back('\t');
                return {};
            case 'u':
                return parse_unicode_escape(out);
            default:
                return fail(kInvalidEscape);
        }
    }

    // After "\u": one code unit, or a surrogate pair written as two escapes.
    Expected<void, JsonError> parse_unicode_escape(SecureString& out) {
        OV_TRY(std::uint32_t unit, decode_hex_escape());
        // A low surrogate cannot start a pair. Any value outside D800-DFFF is written directly.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(kLoneSurrogate);
        if (unit < 0xD800 || unit > 0xDBFF) {
            push_utf8(out, unit);
            return {};
        }
        for (const char expected : {'\\', 'u'}) {
            if (i_ == in_.size()) return fail(kEofString);
            if (in_[i_++] != expected) return fail(kUnexpectedEndOfHexEscape);
        }
        OV_TRY(std::uint32_t low, decode_hex_escape());
        if (low < 0xDC00 || low > 0xDFFF) return fail(kLoneSurrogate);
        // For example, D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        push_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return {};
    }

    Expected<std::uint32_t, JsonError> decode_hex_escape() {
        if (in_.size() - i_ < 4) {
            // The cursor moves to the end so that the error reports the end of input.
            i_ = in_.size();
            return fail(kEofString);
        }
        std::uint32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = hex_value(in_[i_++]);
            if (digit < 0) return fail(kInvalidEscape);
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return unit;
    }

    // At "-" or the first digit. Follows serde_json's number grammar and
    // error places; the value is read from the token afterwards.
    Expected<Value, JsonError> parse_number() {
        const std::size_t begin = i_;
        const bool negative = in_[i_] == '-';
        if (negative) ++i_;
        if (i_ == in_.size()) return fail(kEofValue);
        const char lead = in_[i_++];
        // significant records whether any mantissa digit is non-zero. It decides, when the
        // exponent overflows, whether the value would be infinite or zero.
        bool significant = lead != '0';
        if (lead == '0') {
            // A leading zero may not be followed by a digit, so "01" is rejected at the second
            // digit.
            if (is_digit(peek())) return fail_peek(kInvalidNumber);
        } else if (is_digit(lead)) {
            while (is_digit(peek())) ++i_;
        } else {
            return fail(kInvalidNumber);
        }
        bool fraction = false;
        if (peek() == '.') {
            ++i_;
            const std::size_t digits = i_;
            while (is_digit(peek())) {
                if (in_[i_] != '0') significant = true;
                ++i_;
            }
            // "1." at end of input fails with EOF while parsing a value, while "1.x" fails with
            // invalid number.
            if (i_ == digits) return fail_peek(i_ < in_.size() ? kInvalidNumber : kEofValue);
            fraction = true;
        }
        bool exponent = false;
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            bool positive_exponent = true;
            if (peek() == '+' || peek() == '-') positive_exponent = in_[i_++] == '+';
            if (i_ == in_.size()) return fail(kEofValue);
            if (!is_digit(static_cast<unsigned char>(in_[i_++]))) return fail(kInvalidNumber);
            std::int64_t value = in_[i_ - 1] - '0';
            bool overflowed = false;
            while (is_digit(peek())) {
                ++i_;
                if (overflowed) continue;
                value = value * 10 + (in_[i_ - 1] - '0');
                // For example, "1e9999999999" fails here. "1e-9999999999" and "0e9999999999" keep
                // scanning and become zero.
                if (value > std::numeric_limits<std::int32_t>::max()) {
                    // serde_json gives up on an exponent beyond 32 bits: an
                    // error when the value would be infinite, else zero.
                    if (significant && positive_exponent) return fail(kNumberOutOfRange);
                    overflowed = true;
                }
            }
            exponent = true;
        }
        const std::string_view token = in_.substr(begin, i_ - begin);
        // Integers try the exact types first. A non-negative value that fits becomes U64. A
        // negative value with magnitude 1 to 2^63 becomes I64, so "-9223372036854775808" is
        // INT64_MIN. "-0" and integers too large for 64 bits fall through to F64.
        if (!fraction && !exponent) {
            const std::string_view digits = token.substr(negative ? 1 : 0);
            std::uint64_t magnitude_u64 = 0;
            const auto parsed =
                std::from_chars(digits.data(), digits.data() + digits.size(), magnitude_u64);
            if (parsed.ec == std::errc()) {
                if (!negative) {
                    return Value::number(SecureString(token), Value::NumberKind::U64, magnitude_u64,
                                         0, static_cast<double>(magnitude_u64));
                }
                constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
                if (magnitude_u64 != 0 && magnitude_u64 <= kMinMagnitude) {
                    // The subtraction is done in unsigned arithmetic, so a magnitude of 2^63 maps
                    // to INT64_MIN without signed overflow.
                    const auto n = static_cast<std::int64_t>(0 - magnitude_u64);
                    return Value::number(SecureString(token), Value::NumberKind::I64, 0, n,
                                         static_cast<double>(n));
                }
            }
        }
        double d = 0.0;
        // from_chars does not change d when it reports out of range. The code therefore sets the
        // underflow result itself and uses magnitude to tell overflow from underflow.
        const auto parsed = std::from_chars(token.data(), token.data() + token.size(), d);
        if (parsed.ec == std::errc::result_out_of_range) {
            if (magnitude(token) >= 0) return fail(kNumberOutOfRange);
            d = negative ? -0.0 : 0.0;
        } else if (parsed.ec != std::errc() || !std::isfinite(d)) {
            return fail(kNumberOutOfRange);
        }
        // The token is kept verbatim beside the parsed double.
        return Value::number(SecureString(token), Value::NumberKind::F64, 0, 0, d);
    }

    // Only a view is kept, so the input must outlive the Parser, though not the Value; strings and
    // tokens are copied into SecureString.
    std::string_view in_;
    std::size_t max_depth_;
    std::size_t i_ = 0;
    // line_ is 1-based, and line_start_ is the index of the first byte of the current line.
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

}  // namespace

Expected<Value, JsonError> parse(std::string_view text, const ParseOptions& options) {
    // Each call uses a fresh Parser, so no state carries over between parses.
    return Parser(text, options.max_depth).run();
}

Expected<Value, JsonError> parse(std::span<const std::uint8_t> bytes, const ParseOptions& options) {
    // The bytes are viewed as chars in place, without a copy.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 options);
}

}  // namespace ombrevale::json
