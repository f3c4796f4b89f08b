/*
 * Checks utf8_decode_next, which reads one scalar from the front and refuses overlong forms,
 * surrogates, values above U+10FFFF, truncation and bad continuations. It also checks the counter
 * and validator that follow the same rules, the White_Space predicate scanned over the whole code
 * space, and trim and split, which must break only at well-formed white space and keep malformed
 * bytes as word content.
 */
#include "primitives/encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrevale::encoding {
namespace {

using namespace std::string_view_literals;

struct DecodeCase {
    std::string_view text;
    std::optional<char32_t> value;  // of the first scalar; nullopt: malformed
    // Bytes taken by the first scalar; the refused rows give 0, and it is not compared for them.
    std::size_t length;
};

TEST(Utf8, DecodeNextAcceptsOnlyShortestWellFormedForms) {
    // Accepted pairs such as 0x7ff and 0x800 are the last value of one length and the first of the
    // next, so an off-by-one in the length ranges shows up.
    const DecodeCase cases[] = {
        {"A", U'A', 1},
        {"\0"sv, 0, 1},
        {"\x7f", 0x7f, 1},
        {"\xc2\x80", 0x80, 2},
        {"\xdf\xbf", 0x7ff, 2},
        {"\xe0\xa0\x80", 0x800, 3},
        {"\xed\x9f\xbf", 0xd7ff, 3},
        {"\xee\x80\x80", 0xe000, 3},
        {"\xef\xbf\xbf", 0xffff, 3},
        {"\xf0\x90\x80\x80", 0x10000, 4},
        {"\xf4\x8f\xbf\xbf", 0x10ffff, 4},
        {"\xe2\x80\x83rest", 0x2003, 3},
        {"", std::nullopt, 0},
        {"\x80", std::nullopt, 0},  // stray continuation
        {"\xbf", std::nullopt, 0},
        {"\xc0\x80", std::nullopt, 0},          // overlong NUL
        {"\xc1\xbf", std::nullopt, 0},          // overlong
        {"\xe0\x9f\xbf", std::nullopt, 0},      // overlong 3-byte
        {"\xf0\x8f\xbf\xbf", std::nullopt, 0},  // overlong 4-byte
        {"\xed\xa0\x80", std::nullopt, 0},      // U+D800
        {"\xed\xbf\xbf", std::nullopt, 0},      // U+DFFF
        {"\xf4\x90\x80\x80", std::nullopt, 0},  // U+110000
        {"\xf5\x80\x80\x80", std::nullopt, 0},
        {"\xf8\x88\x80\x80\x80", std::nullopt, 0},
        {"\xff", std::nullopt, 0},
        {"\xc2", std::nullopt, 0},  // truncated
        {"\xe2\x82", std::nullopt, 0},
        {"\xf0\x9f\x98", std::nullopt, 0},
        {"\xc2\x41", std::nullopt, 0},  // bad continuation
        {"\xe2\x28\xa1", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        // Only the first scalar is read; the row with "rest" after it expects a length of 3.
        const auto got = utf8_decode_next(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (!got) continue;
        EXPECT_EQ(got->value, *c.value);
        EXPECT_EQ(got->length, c.length);
    }
}

TEST(Utf8, ValidationAndScalarCount) {
    EXPECT_EQ(utf8_scalar_count(""), 0u);
    EXPECT_EQ(utf8_scalar_count("abc"), 3u);
    EXPECT_EQ(utf8_scalar_count("h\xc3\xa9llo \xf0\x9f\x94\x91"), 7u);  // é and a key emoji
    EXPECT_EQ(utf8_scalar_count("e\xcc\x81"), 2u);  // combining accent counts on its own
    // One bad scalar makes the whole count nullopt rather than counting the valid prefix.
    EXPECT_EQ(utf8_scalar_count("ok\xed\xa0\x80"), std::nullopt);
    EXPECT_EQ(utf8_scalar_count("ok\xc3"), std::nullopt);
    EXPECT_TRUE(is_valid_utf8("\xe3\x80\x80"));
    EXPECT_FALSE(is_valid_utf8("abc\x80"));
}

TEST(Utf8, WhiteSpaceIsExactlyTheUnicodeSet) {
    const char32_t members[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,
                                0xa0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028,
                                0x2029, 0x202f, 0x205f, 0x3000};
    std::size_t count = 0;
    // Walks all 0x110000 code points. Each hit must be in members, and the 25 members are
    // distinct, so a count of 25 proves the set is exactly members.
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (!is_unicode_white_space(c)) continue;
        ++count;
        EXPECT_NE(std::find(std::begin(members), std::end(members), c), std::end(members))
            << std::hex << static_cast<std::uint32_t>(c);
    }
    EXPECT_EQ(count, 25u);
    // Look-alikes that are not White_Space.
    for (char32_t c : {0x180e, 0x200b, 0x200c, 0x200d, 0x2060, 0xfeff, 0x1c, 0x1f, 0x00})
        EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Utf8, TrimAndSplitUseWhiteSpace) {
    // NBSP, ideographic space, line separator, EM SPACE around and between words.
    const std::string text =
        "\xc2\xa0 \tabandon\xe3\x80\x80"
        "ability\xe2\x80\xa8\xe2\x80\x83"
        "able\n\xe2\x80\x83";
    // Trim strips only the ends; the ideographic space, line separator and EM SPACE between words
    // stay.
    EXPECT_EQ(utf8_trim(text),
              "abandon\xe3\x80\x80"
              "ability\xe2\x80\xa8\xe2\x80\x83"
              "able");
    const std::vector<std::string_view> words = {"abandon", "ability", "able"};
    // A run of mixed white space, such as line separator then EM SPACE, counts as one break, so no
    // empty words appear.
    EXPECT_EQ(utf8_split_white_space(text), words);

    // Zero-width space and Mongolian vowel separator are part of a word.
    const std::string zw =
        "a\xe2\x80\x8b"
        "b \xe1\xa0\x8e";
    // The first 5 bytes are "a", the three-byte zero-width space and "b". The Mongolian vowel
    // separator at the end is not White_Space, so trim keeps it.
    EXPECT_EQ(utf8_trim(zw), zw.substr(0, 5) + " \xe1\xa0\x8e");
    EXPECT_EQ(utf8_split_white_space(zw).size(), 2u);

    EXPECT_EQ(utf8_trim(""), "");
    EXPECT_EQ(utf8_trim(" \xe3\x80\x80 "), "");
    EXPECT_TRUE(utf8_split_white_space(" \t\n").empty());
    EXPECT_TRUE(utf8_split_white_space("").empty());
    EXPECT_EQ(utf8_split_white_space("one"), std::vector<std::string_view>{"one"});
}

TEST(Utf8, MalformedBytesAreKeptAsNonSpace) {
    // A lone 0xA0 is not U+00A0; a truncated ideographic space is not a space.
    EXPECT_EQ(utf8_trim(" \xa0 "), "\xa0");
    // The two bytes of a cut-off ideographic space fail to decode, so they count as non-space and
    // trim leaves the string whole.
    EXPECT_EQ(utf8_trim("\xe3\x80 x"), "\xe3\x80 x");
    const std::vector<std::string_view> pieces = {"a\xff", "b"};
    // The 0xff byte stays inside the first word; it is neither dropped nor treated as a break.
    EXPECT_EQ(utf8_split_white_space("a\xff b"), pieces);
}

}  // namespace
}  // namespace ombrevale::encoding
