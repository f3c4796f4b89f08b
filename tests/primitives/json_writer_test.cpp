/*
 * Tests the JSON `Writer`, `to_json`/`to_secure_json` and `format_double`. `Writer` appends
 * compact JSON to a caller-owned string through chained calls that must follow JSON structure: a
 * key before each object value and one value at top level. `complete()` reports a finished
 * document, and out-of-order calls abort. Parsed values are rewritten with their original number
 * tokens, while string escapes are decoded and written again in the writer's own form.
 */
#include "primitives/json/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "primitives/json/number_format.h"
#include "primitives/json/reader.h"

namespace ombrevale::json {
namespace {

// Each call builds a fresh `Writer`, since a `Writer` takes a single top-level value.
std::string written_string(std::string_view text) {
    std::string out;
    Writer(out).string(text);
    return out;
}

TEST(JsonWriter, EscapesStringsAsSerdeJsonDoes) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"\"\\", R"("\"\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x0b\x1b", R"("\u000b\u001b")"},
        {"/\x7f", "\"/\x7f\""},  // solidus and DEL unchanged
        {"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80\""},
        {"", R"("")"},
    };
    for (const Case& c : cases) EXPECT_EQ(written_string(c.text), c.json);
}

TEST(JsonWriter, WritesCompactlyInTheCallersOrder) {
    std::string out;
    Writer w(out);
    w.begin_object();
    // `key` returns the writer, so the value chains on. Members come out in call order, so "z"
    // precedes "a".
    w.key("z").integer(std::uint8_t{1});
    w.key("a").begin_array();
    w.integer(std::numeric_limits<std::uint64_t>::max());
    w.integer(std::numeric_limits<std::int64_t>::min());
    w.boolean(true).boolean(false).null();
    w.begin_object().end_object();
    w.begin_array().end_array();
    w.end_array();
    w.key("k\"ey").string("v");
    w.end_object();
    EXPECT_TRUE(w.complete());
    EXPECT_EQ(out,
              R"({"z":1,"a":[18446744073709551615,-9223372036854775808,true,false,null,{},[]],)"
              R"("k\"ey":"v"})");
}

TEST(JsonWriter, SecureOutputMatchesPlainOutput) {
    // Number tokens such as `1.50`, `-0` and `1e2` are copied as written, not reformatted.
    auto parsed = parse(R"({"mnemonic":"abandon\u0001","n":[1.50,-0,1e2]})");
    ASSERT_TRUE(parsed);
    const std::string plain = to_json(*parsed);
    EXPECT_EQ(plain, R"({"mnemonic":"abandon\u0001","n":[1.50,-0,1e2]})");
    EXPECT_EQ(to_secure_json(*parsed).view(), plain);
}

TEST(JsonWriter, RewritesParsedValuesCompactlyWithTheirTokens) {
    auto parsed =
        parse(" { \"a\" : 1.50e1 ,\n \"a\" : [ ] , \"\\u00e9\\/\" : \"\\ud83d\\ude00\" } ");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(to_json(*parsed), "{\"a\":1.50e1,\"a\":[],\"\xc3\xa9/\":\"\xf0\x9f\x98\x80\"}");
    auto again = parse(to_json(*parsed));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *parsed);
}

TEST(JsonWriterDeathTest, OutOfOrderCallsAbort) {
    std::string out;
    EXPECT_DEATH(
        {
            Writer w(out);
            w.begin_object();
            w.string("value without a key");
        },
        "");
    // Two top-level values in a row abort as a value without a key does.
    EXPECT_DEATH(
        {
            Writer w(out);
            w.null();
            w.null();
        },
        "");
}

// `format_double` uses the shortest digits that round-trip. It writes plain notation with ".0" on
// integral values up to 1e15 and down to 0.00001. It switches to exponent form at 1e16 and at
// 1e-6, with no ".0" on an integral mantissa, as in `1e16`.
TEST(JsonNumberFormat, ShortestRoundTripInSerdeLayout) {
    struct Case {
        double value;
        std::string_view text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1e21, "1e21"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {0.000012345, "0.000012345"},
        {18446744073709551616.0, "1.8446744073709552e19"},
        {-9223372036854775809.0, "-9.223372036854776e18"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {5e-324, "5e-324"},
        {1234567890123456.0, "1234567890123456.0"},
        {12345678901234567.0, "1.2345678901234568e16"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_double(c.value), c.text);
}

}  // namespace
}  // namespace ombrevale::json
