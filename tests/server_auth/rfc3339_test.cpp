/*
 * Tests rfc3339_to_unix_ms against two tables: texts it must turn into signed Unix milliseconds,
 * and texts it must refuse with an empty optional. The accepting table pins down truncated
 * fractions, lowercase separators, offsets taken away from the local time, dates before 1970 and
 * the year range 0000 to 9999. It also shows a leap second folded onto the last millisecond of the
 * second before. The refusing table covers missing parts, out-of-range fields, wrong digit counts,
 * surrounding whitespace and non-ASCII look-alikes.
 */
#include "server_auth/rfc3339.h"

#include <gtest/gtest.h>

namespace ombrevale::server_auth {
namespace {

// Each expected value is the UTC instant. For "1970-01-01T01:00:00+01:00" one hour is taken from
// 01:00, giving 0, and ".5" one second before the epoch gives -500.
TEST(Rfc3339, ReadsDateTimesWithTheirOffset) {
    const struct {
        const char* text;
        std::int64_t ms;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T00:00:01.9999Z", 1999},  // the remainder is dropped
        {"1970-01-01t00:00:01.9z", 1900},
        {"1970-01-01T00:00:01.123456789999Z", 1123},  // digits past the ninth ignored
        {"1970-01-01T01:00:00+01:00", 0},
        {"1969-12-31T23:00:00-01:00", 0},
        {"1970-01-01T00:00:00-00:00", 0},
        {"1970-01-01T23:59:00+23:59", 0},
        {"1969-12-31T23:59:59.5Z", -500},
        {"2026-03-01T10:10:00Z", 1772359800000},
        {"2024-02-29T00:00:00Z", 1709164800000},
        {"9999-12-31T23:59:59.999Z", 253402300799999},
        {"0000-01-01T00:00:00Z", -62167219200000},
        // A leap second reads as the last instant of the second before it.
        {"2016-12-31T23:59:60Z", 1483228799999},
        {"2016-12-31T23:59:60.25Z", 1483228799999},
        {"2017-01-01T00:59:60+01:00", 1483228799999},
        {"2016-06-30T23:59:60Z", 1467331199999},
    };
    // ASSERT leaves the test at the first unreadable text, so the dereference below never meets an
    // empty optional.
    for (const auto& c : cases) {
        const auto ms = rfc3339_to_unix_ms(c.text);
        ASSERT_TRUE(ms.has_value()) << c.text;
        EXPECT_EQ(*ms, c.ms) << c.text;
    }
}

// Nothing here may read partly: every entry must give an empty optional.
TEST(Rfc3339, RefusesEverythingElse) {
    for (const char* text : {
             "",
             "1970-01-01",
             "1970-01-01T00:00:00",   // no offset
             "1970-01-01 00:00:00Z",  // space separator
             "1970-01-01T00:00Z",     // no seconds
             "1970-1-01T00:00:00Z",   // one-digit month
             "70-01-01T00:00:00Z",
             "+1970-01-01T00:00:00Z",
             "1970-01-01T0:00:00Z",
             "1970-13-01T00:00:00Z",
             "1970-00-01T00:00:00Z",
             "1970-01-00T00:00:00Z",
             "1970-04-31T00:00:00Z",
             "2023-02-29T00:00:00Z",
             "1970-01-01T24:00:00Z",
             "1970-01-01T00:60:00Z",
             "1970-01-01T00:00:61Z",
             "2016-12-30T23:59:60Z",  // a leap second not at a month's end
             "2016-12-31T23:58:60Z",
             "2016-12-31T23:59:60+01:00",  // 22:59:60 UTC
             "1970-01-01T00:00:00.Z",
             "1970-01-01T00:00:00,5Z",
             "1970-01-01T00:00:00+0100",
             "1970-01-01T00:00:00+01",
             "1970-01-01T00:00:00+24:00",
             "1970-01-01T00:00:00+01:60",
             "1970-01-01T00:00:00UTC",
             " 1970-01-01T00:00:00Z",
             "1970-01-01T00:00:00Z ",
             "1970-01-01T00:00:00Z\n",
             "1970-01-01T00:00:00ZZ",
             "1970-01-01T00:00:00\xef\xbc\xba",                   // fullwidth Z
             "\xd9\xa1\xd9\xa9\xd9\xa7\xd9\xa0-01-01T00:00:00Z",  // Arabic-Indic digits
         }) {
        EXPECT_FALSE(rfc3339_to_unix_ms(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace ombrevale::server_auth
