/*
 * Tests the layer that turns a parsed `Value` into typed data. `read_record` binds named members
 * to fields through `into()` under a `RecordPolicy`, and the scalar readers, `read_unit_variant`,
 * `read_map` and `read_seq` check kinds and ranges. Each case parses text, runs a reader and
 * compares the error message, with its line and column, to an expected string; "" means success.
 * `stored_record` reads members in document order and refuses repeats. `value_record` lets the
 * last repeat count and reads members in bytewise name order. A policy's `repeated` and `unknown`
 * fields can be changed after it is built.
 */
#include "primitives/json/record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "primitives/json/reader.h"

namespace ombrevale::json {
namespace {

// A record with required and defaulted members, in this order:
// name (string), flag (bool, default false), count (u32), note (string or null).
struct Sample {
    std::string name;
    bool flag = false;
    std::uint32_t count = 0;
    // Being optional lets a JSON null clear the note; in array form the note is the fourth
    // element, so `["x",true,5]` still reads.
    std::optional<std::string> note;
};

// `into()` binds each member to a field of `s` by reference, so `read_record` writes straight into
// it. The list order sets the array-form positions (name 0, flag 1, count 2, note 3) and the "4
// elements" in length errors. On an error, `OV_TRY_VOID` returns early and the partly filled `s`
// is dropped.
Expected<Sample, JsonError> read_sample(const Value& value, const RecordPolicy& policy) {
    Sample s;
    OV_TRY_VOID(read_record(value, policy,
                            {
                                {"name", kRequired, into(s.name)},
                                {"flag", kDefaulted, into(s.flag)},
                                {"count", kRequired, into(s.count)},
                                {"note", kDefaulted, into(s.note)},
                            }));
    return s;
}

// "" when the text parses and reads, else the error message.
template <class Read>
std::string outcome(std::string_view text, Read read) {
    // A parse failure returns the parser's own message, so a case can tell it from a read error
    // only by its text.
    auto parsed = parse(text);
    if (!parsed) return parsed.error().message;
    // Only the error side is looked at: a successful value is dropped, so these tables check
    // outcomes, not contents.
    auto result = read(*parsed);
    return result ? std::string() : result.error().message;
}

struct Case {
    std::string_view text;
    std::string_view error;
};

// Errors on scalars point at the last character of the offending token. For example, in
// `{"count":"5",...}` the string `"5"` ends at column 12. A repeated key is reported at its
// closing quote, and a missing member at the closing brace or bracket. Unknown members such as
// "extra" are skipped whole, even when they nest containers.
TEST(JsonRecord, StoredRecordsReadAsSerdeReadsText) {
    const Case cases[] = {
        {R"({"name":"x","count":5})", ""},
        {R"({"count":5, "name" : "x" , "extra":[1,{"a":[]}]})", ""},
        {R"(["x",true,5])", ""},
        {R"(["x",true,5,null])", ""},
        {R"({"count":5})", "missing field `name` at line 1 column 11"},
        {R"({})", "missing field `name` at line 1 column 2"},
        {R"({"name":"x","count":5,"name":"y"})", "duplicate field `name` at line 1 column 28"},
        {R"({"name":"x", "count":5,"name" :"y"})", "duplicate field `name` at line 1 column 30"},
        {"\n{\n\"name\":\"x\",\n\"count\":5,\n\"count\":6}",
         "duplicate field `count` at line 5 column 7"},
        // Members are read in document order: the first bad one is reported.
        {R"({"count":"5","name":1})",
         "invalid type: string \"5\", expected u32 at line 1 column 12"},
        {R"({"name":1,"count":"5"})",
         "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"name":"x","count":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 22"},
        {R"({"name":"x","count":1.0})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 23"},
        {R"({"name":"x","count":5,"note":3})",
         "invalid type: integer `3`, expected a string at line 1 column 30"},
        {R"({"name":"x","count":5,"flag":null})",
         "invalid type: null, expected a boolean at line 1 column 33"},
        // Array form: defaulted members may be passed over only where a
        // required one does not follow.
        {R"(["x"])", "invalid length 2, expected struct Sample with 4 elements at line 1 column 5"},
        {R"(["x",true])",
         "invalid length 2, expected struct Sample with 4 elements at line 1 column 10"},
        {R"([])", "invalid length 0, expected struct Sample with 4 elements at line 1 column 2"},
        {R"(["x",true,5,null,1])", "trailing characters at line 1 column 18"},
        {R"(["x",true,5,null, 1,2])", "trailing characters at line 1 column 19"},
        {"[\n\"x\",\n1]", "invalid type: integer `1`, expected a boolean at line 3 column 1"},
        {R"("abc")", "invalid type: string \"abc\", expected struct Sample at line 1 column 5"},
        {R"(5)", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
        {R"(null)", "invalid type: null, expected struct Sample at line 1 column 4"},
        {R"(1.5)", "invalid type: floating point `1.5`, expected struct Sample at line 1 column 3"},
    };
    // In array form, the number after "invalid length" is the index of the first missing required
    // element. `["x"]` and `["x",true]` both lack count at index 2, so both report 2, and `[]`
    // reports 0. Extra elements are reported at the first one as trailing characters.
    for (const Case& c : cases) {
        EXPECT_EQ(
            outcome(c.text, [](const Value& v) { return read_sample(v, stored_record("Sample")); }),
            c.error)
            << c.text;
    }
}

// `value_record` keeps only the last of each repeated key. It reads the kept members sorted by
// name, so "count" comes before "name". An array with too many elements is reported at its closing
// bracket as a length error, not as trailing characters.
TEST(JsonRecord, ValueRecordsReadAsSerdeReadsAParsedValue) {
    const Case cases[] = {
        // The last of a repeated member counts; earlier ones are not read.
        {R"({"name":"x","count":"a","count":5})", ""},
        {R"({"name":"x","count":5,"count":"a"})",
         "invalid type: string \"a\", expected u32 at line 1 column 33"},
        // Members are read in bytewise order of their names.
        {R"({"name":1,"count":"5"})",
         "invalid type: string \"5\", expected u32 at line 1 column 21"},
        {R"({"count":5})", "missing field `name` at line 1 column 11"},
        {R"(["x",true,5,null,1])",
         "invalid length 5, expected fewer elements in array at line 1 column 19"},
        {R"(["x"])", "invalid length 2, expected struct Sample with 4 elements at line 1 column 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            outcome(c.text, [](const Value& v) { return read_sample(v, value_record("Sample")); }),
            c.error)
            << c.text;
    }
    // The earlier `"a"` for count is never read, so the read succeeds: count takes the later 7,
    // note is filled, and the absent flag keeps its default of false.
    auto read = read_sample(*parse(R"({"note":"n","name":"x","count":"a","count":7})"),
                            value_record("Sample"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count, 7u);
    EXPECT_EQ(read->note, "n");
    EXPECT_FALSE(read->flag);
}

// `LastWins` on a stored policy drops earlier repeats as `value_record` does, but still reads in
// document order. That is why the bad count at column 21 is reported before the second, bad name.
TEST(JsonRecord, RepeatsCanCountLastInDocumentOrder) {
    RecordPolicy policy = stored_record("Sample");
    policy.repeated = RecordPolicy::Repeated::LastWins;
    auto read = [&](const Value& v) { return read_sample(v, policy); };
    EXPECT_EQ(outcome(R"({"count":"a","name":"x","count":5})", read), "");
    // The first name is dropped unread, so the count comes first.
    EXPECT_EQ(outcome(R"({"name":1,"count":"b","name":2})", read),
              "invalid type: string \"b\", expected u32 at line 1 column 21");
}

TEST(JsonRecord, UnknownMembersCanBeRefused) {
    auto read_strict = [](const Value& value) {
        std::uint8_t a = 0, b = 0, c = 0;
        RecordPolicy policy = stored_record("Strict");
        // With `Refuse`, a member not in the list is an error naming every listed member in list
        // order. It is raised while the reader walks the members, so "a" has already been read.
        policy.unknown = RecordPolicy::Unknown::Refuse;
        return read_record(
            value, policy,
            {{"a", kRequired, into(a)}, {"b", kRequired, into(b)}, {"c", kRequired, into(c)}});
    };
    EXPECT_EQ(outcome(R"({"a":1,"b":2,"c":3})", read_strict), "");
    EXPECT_EQ(outcome(R"({"a":1, "x" :2})", read_strict),
              "unknown field `x`, expected one of `a`, `b`, `c` at line 1 column 12");
}

// Each row gives the expected outcome per width, with "" meaning success. 9223372036854775808 fits
// u64 but not i64, so only i64 rejects it among the wide types. 18446744073709551616 is past u64,
// so the parser keeps it as a floating-point number and every width reports a type error rather
// than a value error.
TEST(JsonRecord, IntegerWidths) {
    struct IntegerCase {
        std::string_view text;
        std::string_view u8, u16, u32, u64, i64;
    };
    const IntegerCase cases[] = {
        {"255", "", "", "", "", ""},
        {"256", "invalid value: integer `256`, expected u8 at line 1 column 3", "", "", "", ""},
        {"-1", "invalid value: integer `-1`, expected u8 at line 1 column 2",
         "invalid value: integer `-1`, expected u16 at line 1 column 2",
         "invalid value: integer `-1`, expected u32 at line 1 column 2",
         "invalid value: integer `-1`, expected u64 at line 1 column 2", ""},
        {"65536", "invalid value: integer `65536`, expected u8 at line 1 column 5",
         "invalid value: integer `65536`, expected u16 at line 1 column 5", "", "", ""},
        {"4294967296", "invalid value: integer `4294967296`, expected u8 at line 1 column 10",
         "invalid value: integer `4294967296`, expected u16 at line 1 column 10",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 10", "", ""},
        {"9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected u8 at line 1 column 19",
         "invalid value: integer `9223372036854775808`, expected u16 at line 1 column 19",
         "invalid value: integer `9223372036854775808`, expected u32 at line 1 column 19", "",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        {"18446744073709551616",
         "invalid type: floating point `1.8446744073709552e19`, expected u8 at line 1 column 20",
         "invalid type: floating point `1.8446744073709552e19`, expected u16 at line 1 column 20",
         "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 20",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20",
         "invalid type: floating point `1.8446744073709552e19`, expected i64 at line 1 column 20"},
        {"-9223372036854775808",
         "invalid value: integer `-9223372036854775808`, expected u8 at line 1 column 20",
         "invalid value: integer `-9223372036854775808`, expected u16 at line 1 column 20",
         "invalid value: integer `-9223372036854775808`, expected u32 at line 1 column 20",
         "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20", ""},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(outcome(c.text, read_u8), c.u8) << c.text;
        EXPECT_EQ(outcome(c.text, read_u16), c.u16) << c.text;
        EXPECT_EQ(outcome(c.text, read_u32), c.u32) << c.text;
        EXPECT_EQ(outcome(c.text, read_u64), c.u64) << c.text;
        EXPECT_EQ(outcome(c.text, read_i64), c.i64) << c.text;
    }
    // These are the boundaries that succeed: the u64 maximum and the i64 minimum.
    EXPECT_EQ(*read_u64(*parse("18446744073709551615")), 18446744073709551615u);
    EXPECT_EQ(*read_i64(*parse("-9223372036854775808")), INT64_MIN);
}

// Any floating-point token is a type error, even an integral one. `1e2` is shown as `100.0` and
// `-0` as `-0.0`, so the message prints the number, not the source token.
TEST(JsonRecord, NotIntegersAndOtherKindsAreWrongTypes) {
    const Case cases[] = {
        {"1.0", "invalid type: floating point `1.0`, expected u8 at line 1 column 3"},
        {"1e2", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
        {"-0", "invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
        {"1.5", "invalid type: floating point `1.5`, expected u8 at line 1 column 3"},
        {"\"1\"", "invalid type: string \"1\", expected u8 at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
        {"null", "invalid type: null, expected u8 at line 1 column 4"},
        // Containers are reported at their opening bracket.
        {"[1]", "invalid type: sequence, expected u8 at line 1 column 0"},
        {" {}", "invalid type: map, expected u8 at line 1 column 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text, read_u8), c.error) << c.text;
    EXPECT_EQ(outcome("\"true\"", read_bool),
              "invalid type: string \"true\", expected a boolean at line 1 column 6");
    EXPECT_EQ(outcome("false", read_string),
              "invalid type: boolean `false`, expected a string at line 1 column 5");
}

TEST(JsonRecord, UnexpectedStringsAreQuotedAsRustDebugDoes) {
    auto parsed = parse(R"("a\"b\\c\n\t\r\u0000\u0001\u00e9\u00a0\u2028\u007f 'q")");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(describe(*parsed).view(),
              "string \"a\\\"b\\\\c\\n\\t\\r\\0\\u{1}\xc3\xa9\\u{a0}\\u{2028}\\u{7f} 'q\"");
}

// `read_unit_variant` accepts a bare name string or a map with exactly one key whose value is
// null, and returns the name's index. The error lists two names joined with "or" and a single name
// alone.
TEST(JsonRecord, UnitVariants) {
    constexpr std::string_view kTwo[] = {"full", "watch_only"};
    const Case cases[] = {
        {R"("full")", ""},
        {R"({"watch_only":null})", ""},
        {R"("Full")", "unknown variant `Full`, expected `full` or `watch_only` at line 1 column 6"},
        {R"({"x" : null})",
         "unknown variant `x`, expected `full` or `watch_only` at line 1 column 4"},
        {R"({"full":1})", "invalid type: integer `1`, expected unit at line 1 column 9"},
        {R"({})", "invalid value: map, expected map with a single key at line 1 column 0"},
        {R"({"full":null,"watch_only":null})",
         "invalid value: map, expected map with a single key at line 1 column 0"},
        {R"(5)", "invalid type: integer `5`, expected string or map at line 1 column 1"},
        {R"(["full"])", "invalid type: sequence, expected string or map at line 1 column 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.text, [&](const Value& v) { return read_unit_variant(v, kTwo); }),
                  c.error)
            << c.text;
    }
    // `watch_only` is second in `kTwo`, so its index is 1.
    EXPECT_EQ(*read_unit_variant(*parse(R"({"watch_only":null})"), kTwo), 1u);

    constexpr std::string_view kOne[] = {"only"};
    EXPECT_EQ(outcome(R"("x")", [&](const Value& v) { return read_unit_variant(v, kOne); }),
              "unknown variant `x`, expected `only` at line 1 column 3");
}

TEST(JsonRecord, MapsKeepEveryEntryAndSequencesEveryElement) {
    std::map<std::string, std::uint8_t> map;
    auto read_into_map = [&](const Value& value) {
        // `read_map` hands over every member in document order, repeats included. The later
        // `"b":3` therefore overwrites the earlier 1.
        return read_map(value, [&](const Member& m) -> Expected<void, JsonError> {
            OV_TRY(auto n, read_u8(m.value));
            map[std::string(m.key.view())] = n;
            return {};
        });
    };
    EXPECT_EQ(outcome(R"({"b":1,"a":2,"b":3})", read_into_map), "");
    EXPECT_EQ(map, (std::map<std::string, std::uint8_t>{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(outcome("[]", read_into_map),
              "invalid type: sequence, expected a map at line 1 column 0");
    EXPECT_EQ(outcome(R"({"a":"x"})", read_into_map),
              "invalid type: string \"x\", expected u8 at line 1 column 8");

    // `read_seq` calls back once per element and stops at the first failing element, whose column
    // is its own.
    auto read_u8_seq = [](const Value& value) {
        return read_seq(value, [](const Value& e) -> Expected<void, JsonError> {
            OV_TRY_VOID(read_u8(e));
            return {};
        });
    };
    EXPECT_EQ(outcome("[1,2]", read_u8_seq), "");
    EXPECT_EQ(outcome("{}", read_u8_seq),
              "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(outcome(R"([1,"x"])", read_u8_seq),
              "invalid type: string \"x\", expected u8 at line 1 column 6");
}

// Values built in code carry no source position, so their messages end without " at line … column
// …".
TEST(JsonRecord, ValuesBuiltInCodeGiveErrorsWithoutAPlace) {
    EXPECT_EQ(read_u8(Value::string("x")).error().message,
              "invalid type: string \"x\", expected u8");
    EXPECT_EQ(read_u8(Value::integer(std::int64_t{-3})).error().message,
              "invalid value: integer `-3`, expected u8");
}

}  // namespace
}  // namespace ombrevale::json
