/*
 * Checks read_command_line against a table of three known options. Accepted arguments come back as
 * name and value pairs in the order given, repeats included. Each refusal is a reason followed by
 * the list of known options. Flags take no value, --download-dir needs a non-empty value after the
 * first '=', and names must match exactly, with no prefixes, suffixes or other case. Unknown
 * options are shown without their value, and control or non-ASCII bytes are shown as '?': in the
 * last case, ESC and each of the two bytes of the accented letter become one '?'.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::shell {
namespace {

// Two flags and one option that takes a value; the value's placeholder DIR appears in the refusal
// list as --download-dir=DIR.
constexpr CommandLineOption kKnown[] = {
    {"--automation", ""},
    {"--download-dir", "DIR"},
    {"--ephemeral", ""},
};
// The exact suffix that every refusal in the table case ends with.
constexpr std::string_view kList =
    "; the options are --automation, --download-dir=DIR, --ephemeral";

// Each case gives one argument list and either the expected pairs or the refusal's reason.
struct Case {
    std::string name;
    std::vector<std::string_view> args;
    std::vector<GivenOption> given;  // when accepted
    std::string refusal;             // empty: accepted
};

TEST(CommandLine, TakesKnownOptionsAndRefusesEverythingElse) {
    // The split is at the first '=', so "/tmp/a=b" is kept whole as the value, and an unknown
    // option's refusal names only the text before '='.
    const std::vector<Case> cases{
        {"nothing", {}, {}, ""},
        {"flags and a value, in their order",
         {"--ephemeral", "--download-dir=/tmp/a=b", "--automation"},
         {{"--ephemeral", ""}, {"--download-dir", "/tmp/a=b"}, {"--automation", ""}},
         ""},
        {"a repeated option each time",
         {"--automation", "--automation"},
         {{"--automation", ""}, {"--automation", ""}},
         ""},
        {"an unknown option, named without its value",
         {"--automation", "--data-dir=/home/me"},
         {},
         "unknown option --data-dir"},
        {"a prefix of a known option", {"--auto"}, {}, "unknown option --auto"},
        {"a known option's name with more after it",
         {"--automationx"},
         {},
         "unknown option --automationx"},
        {"a different case", {"--Automation"}, {}, "unknown option --Automation"},
        {"a word that is no option", {"wallet.dat"}, {}, "unknown option wallet.dat"},
        {"an empty argument", {""}, {}, "unknown option "},
        {"a value option without its value",
         {"--download-dir"},
         {},
         "no value given for --download-dir"},
        {"a value option with an empty value",
         {"--download-dir="},
         {},
         "no value given for --download-dir"},
        {"a flag given a value", {"--ephemeral=yes"}, {}, "no value taken by --ephemeral"},
        {"control bytes shown as '?'", {"--a\x1b[2J\xc3\xa9"}, {}, "unknown option --a?[2J??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result holds either the given options or the refusal text, read with has_value, *
        // and error().
        const auto read = read_command_line(c.args, kKnown);
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(*read, c.given);
        } else {
            ASSERT_FALSE(read.has_value());
            // The whole refusal is the reason and then kList, with no separator added between
            // them.
            EXPECT_EQ(read.error(), c.refusal + std::string(kList));
        }
    }
}

TEST(CommandLine, SaysSoWhenNoOptionExists) {
    const std::vector<std::string_view> args{"--automation"};
    // With an empty table, the list part reads "none" instead of naming options.
    const auto read = read_command_line(args, {});
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "unknown option --automation; the options are none");
}

}  // namespace
}  // namespace ombrevale::shell
