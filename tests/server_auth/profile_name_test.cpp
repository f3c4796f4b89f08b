/*
 * Tests the display-name rules and the salted name commitment. is_valid_display_name and
 * name_commitment must agree on every name in the table. The commitment is a lowercase hex digest
 * checked against values computed independently, and salts must be exactly 64 lowercase hex
 * digits.
 */
#include "server_auth/profile_name.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrevale::server_auth {
namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Sixteen hex digits repeated four times make a well-formed 64-digit lowercase salt.
const std::string kSalt = repeat("0123456789abcdef", 4);

TEST(DisplayName, FollowsTheNameRules) {
    // Accepted names are 1 to 40 scalars, not bytes, so 40 three-byte ideographs pass. They are
    // letters and digits in words split by one or more spaces, with no leading or trailing space,
    // and a mark must follow a letter or another mark. Other whitespace, punctuation, format and
    // default-ignorable characters, emoji and ill-formed UTF-8 are refused.
    const struct {
        std::string name;
        bool valid;
        const char* why;
    } cases[] = {
        {"Alice Smith", true, "two words"},
        {"Alice  Smith", true, "two spaces inside"},
        {"a b c d", true, "several words"},
        {"a", true, "a single letter"},
        {"7", true, "a single digit"},
        {"R2D2", true, "letters and digits"},
        {"\u0416\u0435\u043D\u044F", true, "Cyrillic"},
        {"\u0661\u0662\u0663", true, "Arabic-Indic digits"},
        {"\u0915\u093F", true, "Devanagari letter with a spacing mark"},
        {"e\u0301", true, "letter then combining acute"},
        {"e\u0301\u0323", true, "mark after a mark"},
        {repeat("\u4E00", 40), true, "40 CJK ideographs, 120 bytes"},
        {repeat("\u4E00", 41), false, "41 CJK ideographs"},
        {repeat("a", 40), true, "40 ASCII letters"},
        {repeat("a", 41), false, "41 ASCII letters"},
        {repeat("e\u0301", 20), true, "40 scalars with marks"},
        {repeat("e\u0301", 20) + "e", false, "41 scalars with marks"},
        {"", false, "empty"},
        {" ", false, "a space alone"},
        {" Alice", false, "leading space"},
        {"Alice ", false, "trailing space"},
        {"\u0301", false, "a mark alone"},
        {"\u0301\u0301", false, "marks alone"},
        {"\u0301a", false, "mark at the start"},
        {"a \u0301", false, "mark after a space"},
        {"1\u0301", false, "mark after a digit"},
        {"a\u034F", false, "combining grapheme joiner is default-ignorable"},
        {"a\uFE0F", false, "variation selector"},
        {"\u3164", false, "Hangul filler"},
        {"Jean-Luc", false, "hyphen"},
        {"O'Neil", false, "apostrophe"},
        {"a.b", false, "full stop"},
        {"a\u00A0b", false, "no-break space"},
        {"a\u3000b", false, "ideographic space"},
        {"a\tb", false, "tab"},
        {"\ta", false, "leading tab"},
        {"a\u200Db", false, "zero width joiner"},
        {"a\u00ADb", false, "soft hyphen"},
        {"a\U0001F600", false, "emoji"},
        {"\u2160", false, "letter number"},
        {"a\xFF", false, "invalid byte"},
        {"a\xC3", false, "truncated sequence"},
        {"a\xC0\xA0", false, "overlong space"},
        {"a\xED\xA0\x80", false, "encoded surrogate"},
        {std::string("a\0b", 3), false, "NUL inside"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_display_name(c.name), c.valid) << c.why;
        // A refused name yields no commitment at all, so nothing is hashed for a name the rules
        // reject.
        EXPECT_EQ(name_commitment(c.name, kSalt).has_value(), c.valid) << c.why;
    }
}

TEST(NameCommitment, MatchesIndependentDigests) {
    // python3: hashlib.sha256(("OMBREVALE-PROFILE-NAME-v1\n" + salt + "\n" + name).encode())
    const struct {
        std::string name;
        std::string salt;
        const char* digest;
    } cases[] = {
        {"Alice Smith", kSalt, "c22dc50547c3cef6f27874c1afd415622783a7b2246a4399b2d8f47c97754634"},
        {"Alice Smith", repeat("f", 64),
         "abf1bc799fb19485c3652351b9eaac724022bbb7c184a9d934eb980895cc97e7"},
        {"Zoe\u0308 \u674E", kSalt,
         "d3f2a4a501ce855bd4b32f2b6d129501b6bf7d28f1ab6d20a077b19fe9dd6f90"},
    };
    // The same name under two salts gives two digests. The third name has a combining diaeresis
    // after Zoe, and the reference hashes the UTF-8 bytes as written, so a match shows the name is
    // hashed unnormalised.
    for (const auto& c : cases) {
        const auto digest = name_commitment(c.name, c.salt);
        ASSERT_TRUE(digest) << c.name;
        EXPECT_EQ(*digest, c.digest) << c.name;
    }
}

TEST(NameCommitment, RefusesSaltsThatAreNot64LowercaseHexDigits) {
    // Refused: empty, 63 and 65 digits, and an upper-case hex letter, a non-hex letter or a space
    // in the first place.
    const std::string bad[] = {
        "",
        kSalt.substr(0, 63),
        kSalt + "0",
        "A" + kSalt.substr(1),
        "g" + kSalt.substr(1),
        " " + kSalt.substr(1),
    };
    for (const auto& salt : bad) {
        const auto result = name_commitment("Alice", salt);
        ASSERT_FALSE(result) << salt;
        // The whole error is compared, not just its kind.
        EXPECT_EQ(result.error(), SecurityError(ErrorKind::InvalidSigningRequest));
    }
}

}  // namespace
}  // namespace ombrevale::server_auth
