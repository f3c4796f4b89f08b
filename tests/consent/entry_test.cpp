/*
 * Tests the installer entry helpers: the UI-level decision, whose value is read the way the C
 * library's unsigned decimal conversion reads it and compared with a threshold, and the NSIS
 * command line, which must be exactly four arguments in a fixed order with a nonzero decimal
 * parent handle.
 */
#include "consent/entry.h"

#include <gtest/gtest.h>

namespace ombrevale::consent {
namespace {

TEST(ConsentEntry, UiLevelDecision) {
    struct Case {
        std::u16string value;
        bool full;
    };
    // Negative inputs wrap modulo 2^32, so -4294967291 gives 5 and counts as full while
    // -4294967292 gives 4; 14 characters are read, but a 15-character value does not fit and reads
    // as not full.
    const Case cases[] = {
        {u"5", true},
        {u"4", false},
        {u"3", false},
        {u"2", false},
        {u"", false},   // reads as 0
        {u"-1", true},  // 4294967295 as unsigned
        {u" 5", true},  // leading white space
        {u"\t5", true},
        {u"+5", true},
        {u"5x", true},    // stops at the x
        {u"0x5", false},  // decimal only: stops at the x, reads 0
        {u"x5", false},
        {u"99999999999999", true},    // 14 characters, saturates
        {u"00000000000004", false},   // 14 characters
        {u"000000000000005", false},  // 15 characters do not fit the buffer
        {u"-4294967291", true},       // wraps to 5
        {u"-4294967292", false},      // wraps to 4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_level_is_full(true, c.value), c.full)
            << std::string(c.value.begin(), c.value.end());
    }
    // When the first argument is false, the same "5" is not full.
    EXPECT_FALSE(ui_level_is_full(false, u"5"));
}

TEST(ConsentEntry, WideToUlongMatchesCLibrary) {
    EXPECT_EQ(wide_to_ulong32(u"-1"), 4294967295U);
    EXPECT_EQ(wide_to_ulong32(u"4294967295"), 4294967295U);
    EXPECT_EQ(wide_to_ulong32(u"4294967296"), 4294967295U);  // overflow saturates
    EXPECT_EQ(wide_to_ulong32(u"-99999999999"), 4294967295U);
    // Spaces and a sign with no digits give 0, and reading stops at the first non-digit, so "12 3"
    // gives 12.
    EXPECT_EQ(wide_to_ulong32(u"  -"), 0U);
    EXPECT_EQ(wide_to_ulong32(u"12 3"), 12U);
}

TEST(ConsentEntry, NsisCommandLine) {
    struct Case {
        std::vector<std::u16string> args;
        std::optional<std::uint64_t> handle;
    };
    // The handle must fill its whole argument as plain decimal and be nonzero; the flags are
    // case-sensitive and must come in order, nothing may follow them, and the 64-bit maximum is
    // accepted.
    const Case cases[] = {
        {{u"c.exe", u"--nsis", u"--parent", u"1234"}, 1234},
        {{u"c.exe", u"--nsis", u"--parent", u"18446744073709551615"}, 18446744073709551615ULL},
        {{u"c.exe", u"--nsis", u"--parent", u"0"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--parent", u"0x4d2"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--parent", u"1234x"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--parent", u""}, std::nullopt},
        {{u"c.exe", u"--NSIS", u"--parent", u"1234"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--Parent", u"1234"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--parent", u"1234", u"extra"}, std::nullopt},
        {{u"c.exe", u"--nsis", u"--parent"}, std::nullopt},
        {{u"c.exe", u"--parent", u"1234", u"--nsis"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += std::string(a.begin(), a.end()) + " ";
        EXPECT_EQ(nsis_parent_handle(c.args), c.handle) << shown;
    }
}

}  // namespace
}  // namespace ombrevale::consent
