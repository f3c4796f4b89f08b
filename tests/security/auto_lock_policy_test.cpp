/*
 * Checks that each AutoLockPolicy maps to its wire text, its limit in seconds and its optional
 * idle limit, and that text converts back to the same policy. Reading from JSON accepts either a
 * string or an object with one member whose name is the policy text and whose value is null. Any
 * other shape or text is refused with an exact message that names what was found, what was
 * expected, and a line and column.
 */
#include "security/auto_lock_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/json/reader.h"

namespace ombrevale {
namespace {

using P = AutoLockPolicy;
using std::chrono::seconds;

TEST(AutoLockPolicy, FourChoicesWithTheirTextsAndLimits) {
    struct Row {
        P policy;
        std::string_view text;
        // Never has 0 here and an empty optional limit, so callers that use the optional see no
        // limit at all.
        std::uint64_t seconds;
        std::optional<std::chrono::seconds> limit;
    };
    const Row rows[] = {
        {P::Never, "never", 0, std::nullopt},
        {P::Minutes15, "15m", 900, seconds(900)},
        {P::Minutes30, "30m", 1800, seconds(1800)},
        {P::Hour1, "1h", 3600, seconds(3600)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(auto_lock_policy_text(row.policy), row.text);
        EXPECT_EQ(auto_lock_seconds(row.policy), row.seconds);
        EXPECT_EQ(auto_lock_idle_limit(row.policy), row.limit);
        // Text parsing inverts auto_lock_policy_text for all four values.
        EXPECT_EQ(auto_lock_policy_from_text(row.text), row.policy);

        std::string out;
        json::Writer writer(out);
        write_auto_lock_policy(writer, row.policy);
        // The writer emits the policy text as a quoted JSON string.
        EXPECT_EQ(out, "\"" + std::string(row.text) + "\"");
    }
    EXPECT_EQ(kDefaultAutoLockPolicy, P::Minutes15);
    // Text matching is case-sensitive.
    EXPECT_EQ(auto_lock_policy_from_text("15M"), std::nullopt);
}

TEST(AutoLockPolicy, ReadsTheStringAndTheSingleMemberObject) {
    struct Case {
        std::string_view json;
        std::optional<P> policy;
        std::string_view error;
    };
    // Columns point just past the offending token: the quoted "2h" ends at column 4 and 900 at
    // column 3. Errors about a whole map or sequence report column 0.
    const Case cases[] = {
        {R"("never")", P::Never, ""},
        {R"("15m")", P::Minutes15, ""},
        {R"("30m")", P::Minutes30, ""},
        {R"("1h")", P::Hour1, ""},
        {R"({"1h":null})", P::Hour1, ""},
        {R"( { "never" : null } )", P::Never, ""},
        {R"("Never")", std::nullopt,
         "unknown variant `Never`, expected one of `never`, `15m`, `30m`, `1h` at line 1 column 7"},
        {R"("15M")", std::nullopt,
         "unknown variant `15M`, expected one of `never`, `15m`, `30m`, `1h` at line 1 column 5"},
        {R"("2h")", std::nullopt,
         "unknown variant `2h`, expected one of `never`, `15m`, `30m`, `1h` at line 1 column 4"},
        {R"(" 15m")", std::nullopt,
         "unknown variant ` 15m`, expected one of `never`, `15m`, `30m`, `1h` at line 1 column 6"},
        {R"({"2h":null})", std::nullopt,
         "unknown variant `2h`, expected one of `never`, `15m`, `30m`, `1h` at line 1 column 5"},
        {R"({"15m":0})", std::nullopt,
         "invalid type: integer `0`, expected unit at line 1 column 8"},
        {R"({})", std::nullopt,
         "invalid value: map, expected map with a single key at line 1 column 0"},
        {R"({"15m":null,"30m":null})", std::nullopt,
         "invalid value: map, expected map with a single key at line 1 column 0"},
        {"900", std::nullopt,
         "invalid type: integer `900`, expected string or map at line 1 column 3"},
        {"true", std::nullopt,
         "invalid type: boolean `true`, expected string or map at line 1 column 4"},
        {"null", std::nullopt, "invalid type: null, expected string or map at line 1 column 4"},
        {R"(["15m"])", std::nullopt,
         "invalid type: sequence, expected string or map at line 1 column 0"},
    };
    for (const Case& c : cases) {
        auto parsed = json::parse(c.json);
        ASSERT_TRUE(parsed) << c.json;
        // json::parse must accept every case, so each refusal here comes from
        // read_auto_lock_policy alone.
        auto policy = read_auto_lock_policy(*parsed);
        if (c.policy) {
            ASSERT_TRUE(policy) << c.json << ": " << policy.error().message;
            EXPECT_EQ(*policy, *c.policy);
        } else {
            ASSERT_FALSE(policy) << c.json;
            EXPECT_EQ(policy.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace ombrevale
