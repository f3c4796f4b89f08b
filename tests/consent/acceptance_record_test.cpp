/*
 * Checks the exact bytes of the consent acceptance record: the one-line JSON built from language,
 * content fingerprint, time and source, the timestamp's zero padding, and the file name built from
 * two unsigned numbers printed in plain decimal.
 */
#include "consent/acceptance_record.h"

#include <gtest/gtest.h>

namespace ombrevale::consent {
namespace {

TEST(AcceptanceRecord, LineIsExactBytes) {
    const std::string fp(64, 'a');
    EXPECT_EQ(
        acceptance_record_line("fr", fp, {2025, 1, 2, 3, 4, 5, 6}, "NSIS"),
        "{\"action\":\"ACCEPT\",\"version\":\"1.0\",\"language\":\"fr\",\"contentSha256\":\"" + fp +
            "\",\"acceptedAt\":\"2025-01-02T03:04:05.006Z\",\"source\":\"NSIS\"}\n");
}

TEST(AcceptanceRecord, TimePadding) {
    struct Case {
        UtcTime time;
        const char* expected;
    };
    // Years below four digits are padded to four and milliseconds to three, but wider values print
    // in full rather than being cut, so 12345 and 1000 stay whole.
    const Case cases[] = {
        {{2025, 1, 2, 3, 4, 5, 6}, "2025-01-02T03:04:05.006Z"},
        {{2099, 12, 31, 23, 59, 59, 999}, "2099-12-31T23:59:59.999Z"},
        {{999, 1, 1, 0, 0, 0, 0}, "0999-01-01T00:00:00.000Z"},
        {{12345, 1, 1, 0, 0, 0, 1000}, "12345-01-01T00:00:00.1000Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_accepted_at(c.time), c.expected);
}

TEST(AcceptanceRecord, FileNameHasNoLeadingZeros) {
    EXPECT_EQ(acceptance_file_name(0, 0), u"consent-0-0.json");
    EXPECT_EQ(acceptance_file_name(1234567, 4020), u"consent-1234567-4020.json");
    // The largest 64-bit and 32-bit unsigned values still print with every digit.
    EXPECT_EQ(acceptance_file_name(18446744073709551615ULL, 4294967295U),
              u"consent-18446744073709551615-4294967295.json");
}

}  // namespace
}  // namespace ombrevale::consent
