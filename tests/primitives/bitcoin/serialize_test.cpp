/*
 * Tests the wire reader and writer: CompactSize values must be written in their shortest form and
 * read back exactly, while non-shortest, over-limit or cut-off forms are refused, and a ByteReader
 * must not move its position when a read fails.
 */
#include "primitives/bitcoin/serialize.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::unhex;

TEST(CompactSize, WritesTheShortestFormAndReadsItBack) {
    struct Case {
        std::uint64_t value;
        const char* hex;
    };
    // Each case sits where the prefix widens: 0xfc is the largest one-byte value, 0xfd already
    // needs the fd prefix and a little-endian 16-bit value, and 0x10000 needs fe with 32 bits; the
    // last case puts kMaxCompactSize at 0x02000000.
    const Case cases[] = {
        {0, "00"},
        {0xfc, "fc"},
        {0xfd, "fdfd00"},
        {0xffff, "fdffff"},
        {0x10000, "fe00000100"},
        {kMaxCompactSize, "fe00000002"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        write_compact_size(out, c.value);
        EXPECT_EQ(out, unhex(c.hex)) << c.hex;
        ByteReader reader(out);
        const auto read = reader.read_compact_size();
        ASSERT_TRUE(read) << c.hex;
        EXPECT_EQ(*read, c.value);
        EXPECT_TRUE(reader.empty());
    }
}

TEST(CompactSize, RefusesNonCanonicalOversizedAndTruncatedForms) {
    struct Case {
        const char* hex;
        WireError error;
    };
    // The third case is 0xffffffff behind an ff prefix, which is also over the limit yet expects
    // NonCanonicalSize, so the form is judged before the size; fe01000002 is the limit plus one.
    const Case cases[] = {
        {"fdfc00", WireError::NonCanonicalSize},
        {"feffff0000", WireError::NonCanonicalSize},
        {"ffffffffff00000000", WireError::NonCanonicalSize},
        {"fe01000002", WireError::SizeTooLarge},
        {"ff0000000001000000", WireError::SizeTooLarge},
        {"", WireError::Truncated},
        {"fd00", WireError::Truncated},
        {"ff00000000000000", WireError::Truncated},
    };
    for (const auto& c : cases) {
        const auto bytes = unhex(c.hex);
        ByteReader reader(bytes);
        const auto read = reader.read_compact_size();
        ASSERT_FALSE(read) << c.hex;
        EXPECT_EQ(read.error(), c.error) << c.hex;
        EXPECT_EQ(reader.remaining(), bytes.size()) << "a failed read consumes nothing";
    }
}

TEST(ByteReader, NeverReadsPastTheEnd) {
    const auto bytes = unhex("0301020304050607");
    ByteReader reader(bytes);
    // The leading 03 announces three bytes, which leaves 04050607 unread.
    const auto sized = reader.read_sized_bytes();
    ASSERT_TRUE(sized);
    EXPECT_EQ(std::vector<std::uint8_t>(sized->begin(), sized->end()), unhex("010203"));
    // Only four bytes remain for an eight-byte read, and the count checked next shows the failed
    // read did not advance.
    EXPECT_EQ(reader.read_u64_le().error(), WireError::Truncated);
    EXPECT_EQ(reader.remaining(), 4u);
    EXPECT_EQ(reader.expect_end().error(), WireError::TrailingBytes);
    // Little-endian: 04, read first, becomes the lowest byte.
    EXPECT_EQ(*reader.read_u32_le(), 0x07060504u);
    EXPECT_TRUE(reader.expect_end());
    EXPECT_EQ(reader.read_u8().error(), WireError::Truncated);

    // A stated length beyond the remaining bytes leaves the length unread.
    const auto short_bytes = unhex("0501020304");
    ByteReader short_reader(short_bytes);
    EXPECT_EQ(short_reader.read_sized_bytes().error(), WireError::Truncated);
    EXPECT_EQ(short_reader.remaining(), short_bytes.size());
}

}  // namespace
}  // namespace ombrevale::btc
