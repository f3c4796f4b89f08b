#include "primitives/json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ombrevale::json {
namespace {

struct Case {
    std::string_view text;
    std::string_view error;  // empty: the text parses
};

// Returns the parser's message on failure and an empty string on success, which is why an empty
// expected error means the text parses.
std::string error_of(std::string_view text, const ParseOptions& options = {}) {
    auto parsed = parse(text, options);
    return parsed ? std::string() : parsed.error().message;
}

TEST(JsonReader, RefusesWithSerdeMessagesAndPlaces) {
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\n", "EOF while parsing a value at line 2 column 0"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"trux", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"]", "expected value at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[,1]", "expected value at line 1 column 2"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":}", "expected value at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\":1}x", "trailing characters at line 1 column 8"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[1]]", "trailing characters at line 1 column 4"},
        {"{\"a\":1,\n \"b\": [1,\n 2,,]}", "expected value at line 3 column 4"},
        // Nothing but JSON: no byte-order mark, form feed, NaN, Infinity, "+" or ".5".
        {"\xef\xbb\xbf"
         "1",
         "expected value at line 1 column 1"},
        {"\f1", "expected value at line 1 column 1"},
        {"NaN", "expected value at line 1 column 1"},
        {"Infinity", "expected value at line 1 column 1"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        // Numbers.
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"-01", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"[\n1.\n]", "invalid number at line 3 column 0"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"99999999999999999999.", "EOF while parsing a value at line 1 column 21"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"1e99999999999", "number out of range at line 1 column 12"},
        // Strings.
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\", "EOF while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"\"\\u12x4\"", "invalid escape at line 1 column 6"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
        {"\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"\x01\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},      // surrogate
        {"\"\xc0\x80\"", "invalid unicode code point at line 1 column 4"},          // overlong
        {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},  // > U+10FFFF
        {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},          // truncated
        // The same faults behind an escape, where the string is decoded piece by piece.
        {"\"\\n\xff\"", "invalid unicode code point at line 1 column 5"},
        {"\"ab\\n\x01\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
    };
    // Each failure message names the input, so a mismatch points to its row.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << "input: " << c.text;
}

TEST(JsonReader, AcceptsStrictJson) {
    // 1e-400 underflows and is accepted, unlike 1e400, and a zero with a huge exponent is
    // accepted. Duplicate keys and U+10FFFF are also accepted.
    const std::string_view accepted[] = {
        "null",
        "true",
        "false",
        "0",
        "-0",
        "1e-400",
        "0e99999999999",
        "1E+5",
        "\t\r\n 1 \t\r\n",
        "\"\\u0000\"",
        "\"\x7f\"",
        "\"\\uD83D\\uDE00\"",
        "[]",
        "{}",
        "[1,[2,{\"a\":[]}]]",
        "{\"a\":1,\"a\":2}",
        "\"\xf4\x8f\xbf\xbf\"",
    };
    for (std::string_view text : accepted) EXPECT_EQ(error_of(text), "") << "input: " << text;
}

TEST(JsonReader, NumbersKeepTheirTokenAndReadAsSerdeJsonDoes) {
    using K = Value::NumberKind;
    struct NumberCase {
        std::string_view token;
        K kind;
        double value;
    };
    // Integers with no fraction or exponent are U64 if non-negative and I64 if negative, each up
    // to its type's limit. One past the limit, such as 2^64 = 18446744073709551616, falls to F64,
    // as do -0 and any token with '.' or an exponent. The token is kept as written, so "1E+2"
    // stays "1E+2" but reads as 100.
    const NumberCase cases[] = {
        {"0", K::U64, 0},
        {"18446744073709551615", K::U64, 18446744073709551615.0},
        {"18446744073709551616", K::F64, 18446744073709551616.0},
        {"-1", K::I64, -1},
        {"-9223372036854775808", K::I64, -9223372036854775808.0},
        {"-9223372036854775809", K::F64, -9223372036854775809.0},
        {"-0", K::F64, -0.0},
        {"1.0", K::F64, 1.0},
        {"1e2", K::F64, 100.0},
        {"1E+2", K::F64, 100.0},
        {"0.1", K::F64, 0.1},
        {"1e-400", K::F64, 0.0},
        {"-1e-400", K::F64, -0.0},
        {"1.7976931348623157e308", K::F64, 1.7976931348623157e308},
    };
    for (const NumberCase& c : cases) {
        auto parsed = parse(c.token);
        ASSERT_TRUE(parsed) << c.token;
        EXPECT_EQ(parsed->number_token(), c.token);
        EXPECT_EQ(parsed->number_kind(), c.kind) << c.token;
        EXPECT_EQ(parsed->is_integer(), c.kind != K::F64) << c.token;
        EXPECT_EQ(parsed->as_double(), c.value) << c.token;
        // EXPECT_EQ counts -0.0 and 0.0 as equal, so the sign is checked separately; this catches
        // -0 or -1e-400 losing its sign.
        EXPECT_EQ(std::signbit(parsed->as_double()), std::signbit(c.value)) << c.token;
    }
    // The exact integer accessors must return the extremes; as a double, 2^64 - 1 rounds up to
    // 2^64.
    EXPECT_EQ(parse("18446744073709551615")->as_u64(), 18446744073709551615u);
    EXPECT_EQ(parse("-9223372036854775808")->as_i64(), INT64_MIN);
}

TEST(JsonReader, DecodesEscapesAndKeepsUtf8) {
    struct StringCase {
        std::string_view json;
        std::string_view decoded;
    };
    // Rows cover escaped solidus, both hex letter cases, a surrogate pair joined into one
    // four-byte scalar, raw UTF-8 passed through, and an escaped NUL kept in the string, so the
    // decoded view must carry its own length.
    const StringCase cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},  // surrogate pair joined
        {"\"\xf0\x9f\x98\x80 caf\xc3\xa9\"", "\xf0\x9f\x98\x80 caf\xc3\xa9"},
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {R"("")", ""},
    };
    for (const StringCase& c : cases) {
        auto parsed = parse(c.json);
        ASSERT_TRUE(parsed) << c.json;
        EXPECT_EQ(parsed->as_string(), c.decoded) << c.json;
    }
}

TEST(JsonReader, DepthLimitCountsNestedArraysAndObjects) {
    // arrays(n) nests n empty arrays; objects(n) nests n objects, each opened by the 5 bytes {"a":
    // and all wrapped around a final 1.
    auto arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto objects = [](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += "{\"a\":";
        return text + "1" + std::string(n, '}');
    };
    // The default allows 127 nested containers. The 128th '[' fails at column 128, and the 128th
    // '{' comes after 127 * 5 = 635 bytes, so it fails at column 636.
    EXPECT_EQ(error_of(arrays(127)), "");
    EXPECT_EQ(error_of(arrays(128)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(error_of(objects(127)), "");
    EXPECT_EQ(error_of(objects(128)), "recursion limit exceeded at line 1 column 636");

    // Arrays and objects count alike: with a limit of 3, "[{"a":[1]}]" fits, and an extra '['
    // fails at column 8, the fourth opening bracket.
    const ParseOptions shallow{3};
    EXPECT_EQ(error_of("[{\"a\":[1]}]", shallow), "");
    EXPECT_EQ(error_of("[{\"a\":[[]]}]", shallow), "recursion limit exceeded at line 1 column 8");
    // A limit of 0 still allows a scalar but refuses any container, failing at the '[' after the
    // leading space.
    const ParseOptions flat{0};
    EXPECT_EQ(error_of("\"scalars only\"", flat), "");
    EXPECT_EQ(error_of(" []", flat), "recursion limit exceeded at line 1 column 2");
}

TEST(JsonReader, ObjectsKeepRepeatedMembersInOrder) {
    // Repeated keys are neither merged nor refused; all three members stay in source order.
    auto parsed = parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(parsed);
    const Object& members = parsed->members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key.view(), "a");
    EXPECT_EQ(members[1].key.view(), "b");
    EXPECT_EQ(members[2].key.view(), "a");
    EXPECT_EQ(parsed->find("a")->number_token(), "3");  // the last one
    EXPECT_EQ(parsed->find("c"), nullptr);
}

TEST(JsonReader, ValuesKnowWhereTheyStand) {
    auto parsed = parse("{\"k\" : [1,\n  \"xy\"]}");
    ASSERT_TRUE(parsed);
    const Member& member = parsed->members()[0];
    EXPECT_EQ(member.key_end, (Position{1, 4}));
    EXPECT_EQ(member.key_position, (Position{1, 5}));
    const Value& array = member.value;
    EXPECT_EQ(array.start(), (Position{1, 7}));
    EXPECT_EQ(array.end(), (Position{2, 7}));
    EXPECT_EQ(array.elements()[0].end(), (Position{1, 9}));
    EXPECT_EQ(array.elements()[1].start(), (Position{2, 2}));
    EXPECT_EQ(array.elements()[1].end(), (Position{2, 6}));
    EXPECT_EQ(parsed->end(), (Position{2, 8}));
}

TEST(JsonReader, ReadsSecureBuffersInPlace) {
    const SecureString text(R"({"mnemonic":"abandon ability"})");
    auto from_text = parse(text);
    ASSERT_TRUE(from_text);
    EXPECT_EQ(from_text->find("mnemonic")->as_string(), "abandon ability");

    // The same text, as a SecureBytes span, must parse to a tree equal to the one from the
    // SecureString.
    const SecureBytes bytes = secure_bytes(text.bytes());
    auto from_bytes = parse(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(from_bytes);
    EXPECT_EQ(*from_bytes, *from_text);
}

}  // namespace
}  // namespace ombrevale::json
