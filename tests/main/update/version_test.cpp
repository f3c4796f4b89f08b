// Semantic versions: what is read, and how releases rank.
#include "main/update/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrevale::shell::update {
namespace {

TEST(SemanticVersion, ReadsOnlyTheStrictForm) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases{
        {"1.0.76", true},
        {"0.0.0", true},
        {"10.20.30", true},
        {"1.2.3-rc.1", true},
        {"1.2.3-0.alpha-x", true},
        {"1.2.3+build.007", true},  // build identifiers may have leading zeros
        {"1.2.3-rc.1+b-1", true},
        {"18446744073709551615.0.0", true},
        {"18446744073709551616.0.0", false},  // beyond 64 bits
        {"v1.2.3", false},
        {"1.2", false},
        {"1.2.3.4", false},
        {"01.2.3", false},
        {"1.02.3", false},
        {"1.2.3-01", false},  // numeric pre-release with a leading zero
        {"1.2.3-", false},
        {"1.2.3-rc..1", false},
        {"1.2.3+", false},
        {"1.2.3-rc_1", false},
        {" 1.2.3", false},
        {"1.2.3 ", false},
        {"", false},
        {"1..3", false},
        {"-1.2.3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto version = parse_version(c.text);
        ASSERT_EQ(version.has_value(), c.valid);
        if (version) {
            EXPECT_EQ(version->text(), c.text);
        }
    }
}

TEST(SemanticVersion, RanksBySemverPrecedence) {
    // Each is strictly newer than the one before (semver.org's own chain).
    const std::vector<std::string> chain{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                         "1.0.0-rc.1",  "1.0.0",         "1.0.9",
                                         "1.0.10",      "1.0.76",        "1.1.0",
                                         "2.0.0",       "10.0.0"};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        SCOPED_TRACE(chain[i] + " < " + chain[i + 1]);
        const auto older = *parse_version(chain[i]);
        const auto newer = *parse_version(chain[i + 1]);
        EXPECT_TRUE(is_newer(newer, older));
        EXPECT_FALSE(is_newer(older, newer));
        EXPECT_FALSE(is_newer(newer, newer));
    }
}

TEST(SemanticVersion, IgnoresBuildMetadataWhenRanking) {
    const auto plain = *parse_version("1.0.76");
    const auto built = *parse_version("1.0.76+nightly.5");
    EXPECT_EQ(compare_precedence(plain, built), std::weak_ordering::equivalent);
    EXPECT_FALSE(is_newer(built, plain));
}

}  // namespace
}  // namespace ombrevale::shell::update
