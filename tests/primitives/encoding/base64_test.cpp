/*
 * Checks the padded standard and unpadded URL-safe base64 codecs against tables of accepted and
 * refused texts. Every accepted text must re-encode to exactly itself, which allows only one text
 * per byte string. The standard table runs through both base64_decode and base64_decode_secure,
 * which must agree on acceptance and on bytes. A round trip over every byte value closes the file.
 */
#include "primitives/encoding/base64.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace ombrevale::encoding {
namespace {

using testing::byte_vector;

// One table row: bytes holds the decoded result when the text is accepted, so a single table
// covers both outcomes.
struct Case {
    std::string_view text;
    std::optional<std::string_view> bytes;  // nullopt: refused
};

// RFC 4648 section 10 plus the strictness rules: canonical padding, no
// whitespace, no characters beyond the alphabet, no non-zero surplus bits.
TEST(Base64, StandardDecodingIsStrict) {
    using namespace std::string_view_literals;
    // "QR==" differs from "QQ==" ("A") only in bits that fall past the one decoded byte, so
    // accepting it would give a second text for the same byte.
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"QQ==", "A"},
        {"+/8=", "\xfb\xff"sv},
        {"AA==", "\0"sv},
        {"QQ=", std::nullopt},     // padding cut short
        {"QQ", std::nullopt},      // padding missing
        {"QR==", std::nullopt},    // surplus bits set
        {"Zm9=", std::nullopt},    // surplus bits set, one pad
        {" QQ==", std::nullopt},   // whitespace
        {"QQ==\n", std::nullopt},  // trailing newline
        {"QQ\n==", std::nullopt},  // embedded newline
        {"=", std::nullopt},
        {"==", std::nullopt},
        {"====", std::nullopt},
        {"Q===", std::nullopt},      // three pads
        {"QQ==QQ==", std::nullopt},  // "=" in the middle
        {"Zm=v", std::nullopt},      // "=" before data
        {"Zg==Zg", std::nullopt},
        {"Zm9vYg", std::nullopt},
        {"Zm9-", std::nullopt},  // URL-safe character
        {"Zm9_", std::nullopt},
        {"Zm9\x80", std::nullopt},  // byte beyond ASCII
        {"Zm9\0"sv, std::nullopt},  // NUL
        {"Zm9v=", std::nullopt},    // pad after a full group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        const auto decoded = base64_decode(c.text);
        const auto secure = base64_decode_secure(c.text);
        // ASSERT ends the test at the first disagreement, so the dereferences below never touch an
        // empty optional.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        ASSERT_EQ(secure.has_value(), c.bytes.has_value());
        if (!c.bytes) continue;
        EXPECT_EQ(*decoded, byte_vector(*c.bytes));
        // The secure decoder returns another container type, so its bytes are copied into a vector
        // to compare.
        EXPECT_EQ(std::vector<std::uint8_t>(secure->begin(), secure->end()), byte_vector(*c.bytes));
        // Re-encoding reproduces the input only because every non-canonical text was refused
        // above.
        EXPECT_EQ(base64_encode(*decoded), c.text);
    }
}

TEST(Base64, UrlSafeUnpaddedDecodingIsStrict) {
    using namespace std::string_view_literals;
    // Here padding itself is refused, and a length of 1 mod 4 leaves a final character carrying
    // only 6 bits, not a whole byte.
    const Case cases[] = {
        {"", ""},
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zm9v", "foo"},
        {"-_8", "\xfb\xff"sv},
        {"Zg==", std::nullopt},  // padding
        {"Zm8=", std::nullopt},
        {"Z", std::nullopt},  // 1 mod 4
        {"Zm9vY", std::nullopt},
        {"Zh", std::nullopt},  // surplus bits set
        {"Zm9", std::nullopt},
        {"+/8", std::nullopt},  // standard alphabet
        {"Zm9v ", std::nullopt},
        {"Zm\n9v", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto decoded = base64url_decode_unpadded(c.text);
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        if (!c.bytes) continue;
        EXPECT_EQ(*decoded, byte_vector(*c.bytes));
        EXPECT_EQ(base64url_encode_unpadded(*decoded), c.text);
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    // Lengths 0, 85, 170 and 255 leave remainders 0, 1, 2 and 0 mod 3, covering the empty input
    // and every tail shape.
    for (std::size_t n = 0; n <= all.size(); n += 85) {
        const auto bytes = std::span(all).first(n);
        const std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
        EXPECT_EQ(base64_decode(base64_encode(bytes)), expected);
        EXPECT_EQ(base64url_decode_unpadded(base64url_encode_unpadded(bytes)), expected);
    }
}

}  // namespace
}  // namespace ombrevale::encoding
