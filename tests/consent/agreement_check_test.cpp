/*
 * Tests the agreement checks: the generator's own SHA-256 against OpenSSL, the text rules for
 * empty input, NUL bytes and malformed UTF-8, exact fingerprint comparison, and the table check
 * that names one problem and the row where it sits. The fixture builds a valid table of
 * kLanguageCount rows whose fingerprints come from OpenSSL. Each case breaks one row, checks the
 * reported problem and row, then restores the row so the next case starts again from a valid
 * table.
 */
#include "consent/agreement_check.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace ombrevale::consent {
namespace {

// An independent SHA-256 to hold the generator's own against.
std::string openssl_sha256_hex(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    // EVP_Digest returns 1 on success; on failure the test is marked failed and the zero-filled
    // digest is still returned as hex.
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr),
              1);
    return hex_digest(digest);
}

TEST(ConsentAgreementCheck, Sha256AgreesAtBlockBoundaries) {
    EXPECT_EQ(hex_digest(sha256("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_digest(sha256("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The lengths straddle SHA-256's 64-byte blocks: 55 bytes plus the 0x80 byte and the 8-byte
    // length exactly fill one block, 56 needs a second, and 119 and 120 are the same edge one
    // block later.
    for (std::size_t n : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 20011u}) {
        std::string text(n, '\0');
        // Because 31 is odd, i * 31 + 7 cycles through all 256 byte values every 256 positions, so
        // the longer inputs include zero and high bytes.
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 31 + 7);
        EXPECT_EQ(hex_digest(sha256(text)), openssl_sha256_hex(text)) << n;
    }
}

TEST(ConsentAgreementCheck, TextProblems) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<TextProblem> expected;
    };
    // Overlong forms, UTF-16 surrogate code points, values above U+10FFFF, truncated sequences, a
    // non-continuation byte mid-sequence and the lead bytes F5 and FF are all expected as
    // kInvalidUtf8, while the highest valid code point U+10FFFF passes.
    const Case cases[] = {
        {"ascii", "Terms\n", std::nullopt},
        {"two three four byte", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", std::nullopt},
        {"highest", "\xF4\x8F\xBF\xBF", std::nullopt},
        {"empty", "", TextProblem::kEmpty},
        {"nul", std::string("a\0b", 3), TextProblem::kNulByte},
        {"lone continuation", "a\x80", TextProblem::kInvalidUtf8},
        {"overlong two", "\xC0\xAF", TextProblem::kInvalidUtf8},
        {"overlong three", "\xE0\x80\xAF", TextProblem::kInvalidUtf8},
        {"overlong four", "\xF0\x80\x80\xAF", TextProblem::kInvalidUtf8},
        {"surrogate", "\xED\xA0\x80", TextProblem::kInvalidUtf8},
        {"above max", "\xF4\x90\x80\x80", TextProblem::kInvalidUtf8},
        {"truncated", "ab\xE6\x97", TextProblem::kInvalidUtf8},
        {"bad continuation", "\xE6\x41\xA5", TextProblem::kInvalidUtf8},
        {"F5", "\xF5\x80\x80\x80", TextProblem::kInvalidUtf8},
        {"FF", "\xFF", TextProblem::kInvalidUtf8},
    };
    for (const Case& c : cases) EXPECT_EQ(check_agreement_text(c.bytes), c.expected) << c.name;
}

TEST(ConsentAgreementCheck, FingerprintComparisonIsExact) {
    const std::string fp = openssl_sha256_hex("x");
    EXPECT_TRUE(fingerprint_matches(fp, fp));
    std::string upper = fp;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Comparison is byte for byte, so the upper-case form of the same digest and a 63-character
    // prefix both fail; is_fingerprint likewise rejects upper case and a 65th character.
    EXPECT_FALSE(fingerprint_matches(upper, fp));
    EXPECT_FALSE(fingerprint_matches(fp.substr(0, 63), fp));
    EXPECT_TRUE(is_fingerprint(fp));
    EXPECT_FALSE(is_fingerprint(upper));
    EXPECT_FALSE(is_fingerprint(fp + "0"));
}

class ConsentAgreementTable : public ::testing::Test {
  protected:
    ConsentAgreementTable() {
        // Codes l0, l1, … and texts "Text i\n" differ from row to row, so no case trips the
        // duplicate-code check by accident.
        for (std::size_t i = 0; i < kLanguageCount; ++i) {
            codes.push_back("l" + std::to_string(i));
            texts.push_back("Text " + std::to_string(i) + "\n");
        }
        for (std::size_t i = 0; i < kLanguageCount; ++i) {
            fingerprints.push_back(openssl_sha256_hex(texts[i]));
        }
        for (std::size_t i = 0; i < kLanguageCount; ++i) {
            // Each row carries non-empty labels and the OpenSSL fingerprint of its own text, so
            // check() finds no issue until a case alters a row.
            rows.push_back({codes[i], "Name", fingerprints[i], texts[i], "OK", "No", "Read."});
        }
    }
    std::optional<TableIssue> check() { return check_agreement_table(rows.data(), rows.size()); }
    std::vector<std::string> codes, texts, fingerprints;
    std::vector<AgreementLanguage> rows;
};

TEST_F(ConsentAgreementTable, Problems) {
    EXPECT_EQ(check(), std::nullopt);
    const auto expect_issue = [&](TableProblem problem, std::size_t row) {
        const auto issue = check();
        ASSERT_TRUE(issue);
        EXPECT_EQ(issue->problem, problem);
        EXPECT_EQ(issue->row, row);
    };
    {
        // The row is saved whole and put back after the check, so only this case's change is ever
        // present.
        const AgreementLanguage kept = rows[4];
        const std::string changed = "Text 4!\n";  // one byte more, old fingerprint
        rows[4].text = changed;
        expect_issue(TableProblem::kBadFingerprint, 4);
        rows[4] = kept;
    }
    {
        // The empty text's own fingerprint does not make it showable.
        const std::string empty_fp = openssl_sha256_hex("");
        rows[2].text = "";
        rows[2].fingerprint = empty_fp;
        // An empty text is reported as kBadText even though its fingerprint matches, so the text
        // rule is applied regardless of the digest.
        expect_issue(TableProblem::kBadText, 2);
        rows[2].text = texts[2];
        rows[2].fingerprint = fingerprints[2];
    }
    {
        std::string upper = fingerprints[7];
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        rows[7].fingerprint = upper;
        // Upper-case hex of the correct digest is still kBadFingerprint, since the comparison is
        // exact.
        expect_issue(TableProblem::kBadFingerprint, 7);
        rows[7].fingerprint = fingerprints[7];
    }
    rows[9].code = rows[3].code;
    // The duplicate is reported at the later row, 9, not at row 3 that used the code first.
    expect_issue(TableProblem::kDuplicateCode, 9);
    rows[9].code = codes[9];
    rows[11].accept_label = "";
    expect_issue(TableProblem::kBadLabel, 11);
    rows[11].accept_label = "OK";
    rows.pop_back();
    // With one row removed, the reported row is the new row count; with 14 languages that is 13,
    // the index of the removed row.
    expect_issue(TableProblem::kWrongRowCount, 13);
}

}  // namespace
}  // namespace ombrevale::consent
