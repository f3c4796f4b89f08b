/*
 * Checks the generated table of name-character ranges and its lookup. kNameCharRanges holds
 * sorted, disjoint, merged code-point ranges, each tagged with a class, and name_char_class maps a
 * code point to its class or to nothing. A JSON copy of the same ranges must match entry for
 * entry. The lookup cases decide which characters may appear in a profile name, including that
 * default-ignorable letters and marks are left out.
 */
#include "server_auth/profile_name_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ombrevale/test_paths.h"

namespace ombrevale::server_auth {
namespace {

using C = NameCharClass;

// Prints a range as upper-case hex bounds of at least four digits and the class as a number;
// digits 0 to 9 give 0030-0039:2. The tests compare ranges through this text.
std::string range_text(const NameCharRange& r) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04X-%04X:%u", r.first, r.last, r.char_class);
    return buffer;
}

TEST(NameCharTable, HasTheGeneratedShape) {
    // The count, the first seven entries and the last entry set the table's shape, so any change
    // in its data shows up here.
    EXPECT_EQ(kNameCharRanges.size(), 1083u);
    const std::vector<std::string> first = {"0030-0039:2", "0041-005A:1", "0061-007A:1",
                                            "00AA-00AA:1", "00B5-00B5:1", "00BA-00BA:1",
                                            "00C0-00D6:1"};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(range_text(kNameCharRanges[i]), first[i]) << i;
    }
    // No code point above this last range has a class, as the lookup of 3347A confirms.
    EXPECT_EQ(range_text(kNameCharRanges.back()), "31350-33479:1");
}

TEST(NameCharTable, RangesAreSortedDisjointAndMerged) {
    for (std::size_t i = 0; i < kNameCharRanges.size(); ++i) {
        const auto& r = kNameCharRanges[i];
        EXPECT_LE(r.first, r.last) << i;
        // Only classes 1 to 3 occur. By the entries above and the lookups, 1 is Letter and 2 is
        // Digit.
        EXPECT_GE(r.char_class, 1);
        EXPECT_LE(r.char_class, 3);
        if (i == 0) continue;
        const auto& previous = kNameCharRanges[i - 1];
        EXPECT_LT(previous.last, r.first) << i;
        // Neighbours of one class would have been merged by the generator.
        EXPECT_FALSE(previous.last + 1 == r.first && previous.char_class == r.char_class) << i;
    }
}

TEST(NameCharTable, LooksUpClasses) {
    // Letters and digits of any script are accepted, and so are combining, spacing and enclosing
    // marks. Spaces, punctuation, format characters, letter and other numbers, emoji, private use
    // and values outside Unicode, such as 0x110000 and 0xFFFFFFFF, get no class.
    const std::pair<char32_t, std::optional<C>> cases[] = {
        {U'0', C::Digit},
        {U'9', C::Digit},
        {U'A', C::Letter},
        {U'z', C::Letter},
        {U'\u00C0', C::Letter},
        {U'\u00D7', std::nullopt},  // ×
        {U'\u0301', C::Mark},
        {U'\u0660', C::Digit},
        {U'\u0903', C::Mark},    // Mc
        {U'\u20DD', C::Mark},    // Me
        {U'\u01C5', C::Letter},  // Lt
        {U'\u02B0', C::Letter},  // Lm
        {U'\u4E00', C::Letter},
        {U'\uAC00', C::Letter},
        {U'\U00033479', C::Letter},
        {U'\U0003347A', std::nullopt},
        {U' ', std::nullopt},
        {U'-', std::nullopt},
        {U'\'', std::nullopt},
        {U'_', std::nullopt},
        {U'\u00A0', std::nullopt},
        {U'\u3000', std::nullopt},
        {U'\u200D', std::nullopt},
        {U'\u00AD', std::nullopt},
        {U'\u2160', std::nullopt},  // Nl
        {U'\u00B2', std::nullopt},  // No
        {U'\U0001F600', std::nullopt},
        {U'\uE000', std::nullopt},
        {0x10FFFF, std::nullopt},
        {0x110000, std::nullopt},
        {0xFFFFFFFF, std::nullopt},
        {0, std::nullopt},
        // Default-ignorable letters and marks stay out: they would let two names look alike.
        {U'\u034F', std::nullopt},
        {U'\u115F', std::nullopt},
        {U'\u1160', std::nullopt},
        {U'\u17B4', std::nullopt},
        {U'\u17B5', std::nullopt},
        {U'\u180B', std::nullopt},
        {U'\u180D', std::nullopt},
        {U'\u180F', std::nullopt},
        {U'\u3164', std::nullopt},
        {U'\uFE00', std::nullopt},
        {U'\uFE0F', std::nullopt},
        {U'\uFFA0', std::nullopt},
        {U'\U000E0100', std::nullopt},
        {U'\U000E01EF', std::nullopt},
    };
    for (const auto& [code_point, expected] : cases) {
        EXPECT_EQ(name_char_class(code_point), expected)
            << std::hex << static_cast<std::uint32_t>(code_point);
    }
}

// The web interface reads the same ranges from the JSON file written beside the table.
TEST(NameCharTable, JsonCopyMatches) {
    // The JSON file sits in the source tree, two directories above the test data directory.
    const auto source_root =
        std::filesystem::path(OMBREVALE_TEST_DATA_DIR).parent_path().parent_path();
    std::ifstream file(source_root / "src" / "server_auth" / "profile_name_ranges.json");
    ASSERT_TRUE(file) << "profile_name_ranges.json not found";
    std::vector<NameCharRange> ranges;
    std::string line;
    while (std::getline(file, line)) {
        unsigned first = 0, last = 0, char_class = 0;
        // Lines that do not start with three numbers, such as the enclosing brackets, are skipped.
        // The file holds decimal values, which are compared through range_text's hex form.
        if (std::sscanf(line.c_str(), " [%u, %u, %u]", &first, &last, &char_class) == 3) {
            ranges.push_back({first, last, static_cast<std::uint8_t>(char_class)});
        }
    }
    // A count mismatch stops the test before any entries are compared by index.
    ASSERT_EQ(ranges.size(), kNameCharRanges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(range_text(ranges[i]), range_text(kNameCharRanges[i])) << i;
    }
}

}  // namespace
}  // namespace ombrevale::server_auth
