/*
 * Tests canonical_json, which writes a parsed JSON value in one normal form. Object members are
 * sorted by the bytes of their keys, and only the last value of a repeated key is kept. Whitespace
 * is dropped and string escapes are kept minimal. Integers print in decimal and other numbers as
 * the shortest double that reads back. binding_hash hashes this form, so texts that differ only in
 * layout, escapes or repeated keys hash alike. read_binding_json and binding_hash refuse non-JSON
 * and nesting deeper than 127 levels.
 */
#include "server_auth/canonical_json.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"
#include "server_auth/send_binding.h"

namespace ombrevale::server_auth {
namespace {

// Parses, then canonicalizes. A parse failure is recorded as a test failure and yields an empty
// string, which no case expects.
std::string canonical_of(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? canonical_json(*value) : std::string();
}

struct CanonicalCase {
    const char* input;
    std::string expected;
};

TEST(CanonicalJson, WritesTheCanonicalForm) {
    // Integers that fit u64 or i64 stay exact; one beyond either range becomes a double, so
    // 18446744073709551616 prints as 1.8446744073709552e19. Integral doubles get .0, use exponent
    // form from 1e16 upward and below 1e-5, keep negative zero, and underflow to 0.0.
    const CanonicalCase cases[] = {
        // Members sorted, no whitespace, whatever the input order and spacing.
        {R"({"b":1,"a":[true,null,"x"]})", R"({"a":[true,null,"x"],"b":1})"},
        {" { \"a\" : [ true , null , \"x\" ] ,\n\t\"b\" : 1 } ", R"({"a":[true,null,"x"],"b":1})"},
        // Bytewise key order: upper case before lower, a prefix first, and a
        // non-ASCII key (0xC3...) after every ASCII one.
        {R"({"ab":3,"a":1,"B":2})", R"({"B":2,"a":1,"ab":3})"},
        {R"({"é":1,"z":2,"":0})", "{\"\":0,\"z\":2,\"é\":1}"},
        // A repeated key is written once, with its last value.
        {R"({"a":1,"a":2})", R"({"a":2})"},
        {R"({"a":{"c":1,"c":[]},"a":{"d":2,"b":1}})", R"({"a":{"b":1,"d":2}})"},
        {R"({"\u0041":1})", R"({"A":1})"},
        {"{}", "{}"},
        {"[]", "[]"},
        {"[[],{},[{}]]", "[[],{},[{}]]"},
        {"null", "null"},
        {"false", "false"},
        // Strings: short escapes, \u00xx for other controls, the rest copied.
        {"\"\\t\\u0001\\/é\x7f\"", "\"\\t\\u0001/é\x7f\""},
        {R"("\"\\\b\f\n\r\u001f\u0000\u000b")", R"("\"\\\b\f\n\r\u001f\u0000\u000b")"},
        {R"("\u00e9\ud83d\ude00")", "\"é\xf0\x9f\x98\x80\""},
        // Integers in plain decimal; doubles as the shortest round trip.
        {"1", "1"},
        {"-1", "-1"},
        {"0", "0"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551616", "1.8446744073709552e19"},
        {"-9223372036854775809", "-9.223372036854776e18"},
        {"1.5", "1.5"},
        {"1e2", "100.0"},
        {"1E+2", "100.0"},
        {"100.000", "100.0"},
        {"1e15", "1000000000000000.0"},
        {"1e16", "1e16"},
        {"1e21", "1e21"},
        {"123.456e1", "1234.56"},
        {"0.1", "0.1"},
        {"0.00001", "0.00001"},
        {"0.000001", "1e-6"},
        {"-1.5e-7", "-1.5e-7"},
        {"1.7976931348623157e308", "1.7976931348623157e308"},
        {"5e-324", "5e-324"},
        {"0.0", "0.0"},
        {"-0", "-0.0"},
        {"-0.0", "-0.0"},
        {"1e-400", "0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonical_of(c.input), c.expected) << c.input;
    }
}

TEST(CanonicalJson, BuiltValuesFollowTheSameRules) {
    json::Object members;
    // Members built in code, out of order and holding a control character, come out sorted and
    // escaped just as parsed input does.
    members.push_back(
        json::Member{SecureString("z"), {}, {}, json::Value::integer(std::int64_t{-3})});
    members.push_back(json::Member{SecureString("a"), {}, {}, json::Value::string("\x1f")});
    EXPECT_EQ(canonical_json(json::Value::object(std::move(members))), R"({"a":"\u001f","z":-3})");
}

TEST(BindingHash, IsTheTaggedHashOfTheCanonicalForm) {
    // SHA-256 of the tag line and {"a":[true,null,"x"],"b":1}, computed
    // independently.
    const std::string expected = "72d9a64e8e368fb92655b0a3e7b1f443ec3b7fc2092faf69a4142e30715dc96e";
    for (const char* text :
         {R"({"b":1,"a":[true,null,"x"]})", R"({ "a": [true, null, "\u0078"], "b": 1 })",
          R"({"b":0,"a":[true,null,"x"],"b":1})"}) {
        const auto hash = binding_hash(text);
        ASSERT_TRUE(hash.has_value()) << text;
        EXPECT_EQ(*hash, expected) << text;
    }
}

TEST(BindingHash, RefusesTextThatIsNotJson) {
    // Each fails to parse: plain text, empty input, an unclosed object, trailing content, a
    // trailing comma, a leading zero, and a lone 0x80 byte that is not valid UTF-8.
    for (const char* text : {"abc", "", "{", "{} {}", "{}x", R"({"a":1,})", "[01]", "\"\x80\""}) {
        const auto hash = binding_hash(text);
        ASSERT_FALSE(hash.has_value()) << text;
        EXPECT_EQ(hash.error().kind(), ErrorKind::InvalidSigningRequest);
    }
    // Whitespace around the single value is allowed.
    EXPECT_TRUE(binding_hash(" {} \n").has_value());
}

TEST(BindingReader, NestsAtMost127Levels) {
    // depth opening brackets, then as many closing ones; 2 gives [[]].
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    EXPECT_TRUE(read_binding_json(nested(127)).has_value());
    // One level over 127 is refused.
    EXPECT_FALSE(read_binding_json(nested(128)).has_value());
    EXPECT_TRUE(binding_hash(nested(127)).has_value());
}

}  // namespace
}  // namespace ombrevale::server_auth
