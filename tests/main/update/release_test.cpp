// The feed's release description, read strictly.
#include "main/update/release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrevale::shell::update {
namespace {

// Two valid platform entries; description appends them after members with a comma, so members must
// be non-empty and must not end with a comma.
constexpr std::string_view kPlatforms =
    R"("platforms":{"linux-x86_64":{"url":"https://u.example/l.bin","signature":"c2ln"},)"
    R"("windows-x86_64":{"url":"https://u.example/w.msi","signature":"d2lu"}})";

std::string description(std::string_view members) {
    return "{" + std::string(members) + "," + std::string(kPlatforms) + "}";
}

TEST(ReleaseDescription, ReadsAFullDescription) {
    // "extra" is an unknown member holding nested values; the reader ignores it instead of
    // refusing the description.
    const auto release = read_release_description(
        description(R"("version":"1.2.0","notes":"Fixes.","pub_date":"2025-01-31T10:00:00Z",)"
                    R"("extra":[1,{"x":null}])"));
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->version.text(), "1.2.0");
    EXPECT_EQ(release->notes, "Fixes.");
    EXPECT_EQ(release->pub_date, "2025-01-31T10:00:00Z");
    ASSERT_EQ(release->platforms.size(), 2u);
    const PlatformPackage* windows = release->package_for("windows-x86_64");
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->url, "https://u.example/w.msi");
    EXPECT_EQ(windows->signature, "d2lu");
    // package_for returns nullptr for a platform that is not in the map.
    EXPECT_EQ(release->package_for("darwin-aarch64"), nullptr);
}

TEST(ReleaseDescription, TakesAbsentOrNullNotesAndDateAsNone) {
    for (std::string_view members :
         {R"("version":"1.2.0")", R"("version":"1.2.0","notes":null,"pub_date":null)"}) {
        SCOPED_TRACE(members);
        const auto release = read_release_description(description(members));
        ASSERT_TRUE(release) << release.error();
        EXPECT_EQ(release->notes, std::nullopt);
        EXPECT_EQ(release->pub_date, std::nullopt);
    }
}

TEST(ReleaseDescription, TakesOneLeadingVForTheVersion) {
    // Exactly one leading "v" is dropped: "v2.0.0-rc.1" reads as "2.0.0-rc.1", while "vv1.2.0" is
    // refused in the next test.
    const auto release = read_release_description(description(R"("version":"v2.0.0-rc.1")"));
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->version.text(), "2.0.0-rc.1");
}

TEST(ReleaseDescription, RefusesWhatIsNotADescription) {
    struct Case {
        std::string name, text, error_part;
    };
    const std::string platforms(kPlatforms);
    // Besides bad syntax, the reader refuses a duplicate member at each level, a wrong JSON type,
    // a version without three parts, an impossible date, an empty signature and a URL that is not
    // https or holds a blank.
    const std::vector<Case> cases{
        {"not JSON", "{", "EOF while parsing"},
        {"trailing text", description(R"("version":"1.2.0")") + "x", "trailing characters"},
        {"array form", R"(["1.2.0",null,null,{}])", "not a JSON object"},
        {"no version", "{" + platforms + "}", "missing field `version`"},
        {"no platforms", R"({"version":"1.2.0"})", "missing field `platforms`"},
        {"version twice", description(R"("version":"1.2.0","version":"1.3.0")"),
         "duplicate field `version`"},
        {"version not a version", description(R"("version":"1.2")"), "not a semantic version"},
        {"version vv", description(R"("version":"vv1.2.0")"), "not a semantic version"},
        {"version a number", description(R"("version":1)"), "invalid type: integer `1`"},
        {"notes a number", description(R"("version":"1.2.0","notes":5)"), "invalid type"},
        {"bad date", description(R"("version":"1.2.0","pub_date":"2025-02-30T10:00:00Z")"),
         "RFC 3339"},
        {"platforms an array", R"({"version":"1.2.0","platforms":[]})", "invalid type: sequence"},
        {"platform twice",
         R"({"version":"1.2.0","platforms":{"a":{"url":"https://x/1","signature":"s"},)"
         R"("a":{"url":"https://x/2","signature":"s"}}})",
         "duplicate field `a`"},
        {"no url", R"({"version":"1.2.0","platforms":{"a":{"signature":"s"}}})",
         "missing field `url`"},
        {"no signature", R"({"version":"1.2.0","platforms":{"a":{"url":"https://x/1"}}})",
         "missing field `signature`"},
        {"empty signature",
         R"({"version":"1.2.0","platforms":{"a":{"url":"https://x/1","signature":""}}})",
         "`signature` is empty"},
        {"http url",
         R"({"version":"1.2.0","platforms":{"a":{"url":"http://x/1","signature":"s"}}})",
         "not an https address"},
        {"url with a blank",
         R"({"version":"1.2.0","platforms":{"a":{"url":"https://x/a b","signature":"s"}}})",
         "not an https address"},
        {"entry an array", R"({"version":"1.2.0","platforms":{"a":["https://x/1","s"]}})",
         "expected struct PlatformPackage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto release = read_release_description(c.text);
        ASSERT_FALSE(release);
        // rfind from position 0 tests for a prefix: every error must start with "invalid release
        // description: ".
        EXPECT_EQ(release.error().rfind("invalid release description: ", 0), 0u) << release.error();
        EXPECT_NE(release.error().find(c.error_part), std::string::npos) << release.error();
    }
}

TEST(ReleaseDescription, ChecksRfc3339DatesAndTimes) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    // 2024 is a leap year and 2023 is not, so only the first February 29 passes; second 60 and a
    // lower-case "t" and "z" are accepted, while hour 24, no offset, a fraction without digits, an
    // offset without a colon and a one-digit month are refused.
    const std::vector<Case> cases{
        {"2025-01-31T10:00:00Z", true},
        {"2024-02-29T23:59:60.123+02:00", true},
        {"2025-01-31t10:00:00z", true},
        {"2025-01-31T10:00:00-11:30", true},
        {"2023-02-29T10:00:00Z", false},
        {"2025-13-01T10:00:00Z", false},
        {"2025-01-31 10:00:00Z", false},
        {"2025-01-31T24:00:00Z", false},
        {"2025-01-31T10:00:00", false},
        {"2025-01-31T10:00:00.Z", false},
        {"2025-01-31T10:00:00+0200", false},
        {"2025-1-31T10:00:00Z", false},
        {"2025-01-31", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_rfc3339_date_time(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace ombrevale::shell::update
