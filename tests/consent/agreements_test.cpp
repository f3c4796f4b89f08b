/*
 * Checks that the built-in agreement table equals the text files on disk and their OpenSSL
 * digests, that the terms-gate JSON holds the same rows in the same order, and how the generator
 * tool handles good and bad input. The generator fixture copies every language's file into a
 * per-process temporary folder, runs the tool through the shell, and deletes the folder at the
 * end. Cases overwrite one text or add an approvals file before a run. A refused run must exit
 * nonzero and leave neither output file behind.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "consent/languages.h"
#include "consent_test_paths.h"
#include "primitives/json/json.h"

namespace ombrevale::consent {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which
    // the callers' comparisons then reject.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Truncation makes sure a shorter replacement keeps none of the old file's tail.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string openssl_sha256_hex(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr),
              1);
    return hex_digest(digest);
}

TEST(ConsentAgreements, BuiltInTextsAreTheFilesWithTheirDigests) {
    const auto rows = agreement_languages();
    // The table must first pass its own check; then each row's text must equal its code's .txt
    // file byte for byte, and its fingerprint must equal OpenSSL's digest of that file.
    EXPECT_EQ(check_agreement_table(rows.data(), rows.size()), std::nullopt);
    for (const AgreementLanguage& row : rows) {
        const std::string file = read_bytes(fs::path(OMBREVALE_CONSENT_AGREEMENTS_DIR) /
                                            (std::string(row.code) + ".txt"));
        EXPECT_EQ(row.text, file) << row.code;
        EXPECT_EQ(row.fingerprint, openssl_sha256_hex(file)) << row.code;
    }
    EXPECT_EQ(rows[0].code, "en-US");
    // The first and last codes pin the table's order, which the JSON tests rely on when they
    // compare by index.
    EXPECT_EQ(rows[13].code, "zh-CN");
    // The set name must be one of exactly two values; the terms-gate JSON is compared against it
    // below.
    EXPECT_TRUE(kAgreementSet == "development" || kAgreementSet == "supplied");
}

json::Value parse_file(const fs::path& path) {
    auto parsed = json::parse(read_bytes(path));
    EXPECT_TRUE(parsed.has_value()) << path;
    // A parse failure is recorded by EXPECT_TRUE and an empty Value is returned, so the calling
    // test goes on and reports each missing member instead of stopping.
    return parsed ? std::move(*parsed) : json::Value();
}

std::string_view member(const json::Value& object, std::string_view key) {
    const json::Value* value = object.find(key);
    // A missing key or a non-string value becomes "<missing>", so the failing EXPECT_EQ prints
    // something readable.
    return value && value->is_string() ? value->as_string() : std::string_view("<missing>");
}

std::string labels_sha256(const AgreementLanguage& row) {
    // The labels digest covers display name, accept label, decline label and instruction, joined
    // by single newlines with none after the last.
    return openssl_sha256_hex(std::string(row.display_name) + "\n" + std::string(row.accept_label) +
                              "\n" + std::string(row.decline_label) + "\n" +
                              std::string(row.instruction));
}

// The web interface's terms gate takes the same texts and fingerprints as
// the consent program, with each language's control texts.
TEST(ConsentAgreements, TermsGateDataIsTheBuiltInTable) {
    const json::Value terms = parse_file(OMBREVALE_CONSENT_TERMS_JSON);
    EXPECT_EQ(member(terms, "version"), "1.0");
    EXPECT_EQ(member(terms, "set"), kAgreementSet);
    const json::Value* languages = terms.find("languages");
    ASSERT_TRUE(languages && languages->is_array());
    const auto rows = agreement_languages();
    ASSERT_EQ(languages->elements().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json::Value& entry = languages->elements()[i];
        const AgreementLanguage& row = rows[i];
        // Exactly ten members per entry, so an extra or dropped key fails; reviewStatus is
        // compared by value only in the development set.
        EXPECT_EQ(entry.members().size(), 10u) << row.code;
        EXPECT_EQ(member(entry, "id"), row.code);
        EXPECT_EQ(member(entry, "displayName"), row.display_name);
        EXPECT_EQ(member(entry, "sourceFile"), std::string(row.code) + ".txt");
        EXPECT_EQ(member(entry, "contentSha256"), row.fingerprint);
        if (kAgreementSet == "development") {
            EXPECT_EQ(member(entry, "reviewStatus"), "DEVELOPMENT_PLACEHOLDER");
        }
        EXPECT_EQ(member(entry, "labelsSha256"), labels_sha256(row));
        EXPECT_EQ(member(entry, "acceptLabel"), row.accept_label);
        EXPECT_EQ(member(entry, "declineLabel"), row.decline_label);
        EXPECT_EQ(member(entry, "instruction"), row.instruction);
        EXPECT_EQ(member(entry, "text"), row.text);
    }
}

// Runs the generator over a folder holding copies of the built-in texts,
// one of which a case replaces.
class ConsentAgreementGenerator : public ::testing::Test {
  protected:
    ConsentAgreementGenerator()
        : folder(fs::path(::testing::TempDir()) /
                 ("consent-agreements-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (std::string_view code : kLanguageCodes) {
            fs::copy_file(fs::path(OMBREVALE_CONSENT_AGREEMENTS_DIR) / (std::string(code) + ".txt"),
                          folder / (std::string(code) + ".txt"));
        }
    }
    ~ConsentAgreementGenerator() override { fs::remove_all(folder); }

    int generate(const fs::path& output, const fs::path& terms = {},
                 std::string_view set = "development") {
        // Arguments are tool, text folder, generated source path, set name, then the optional
        // terms path; paths are single-quoted for the shell, and the set name is passed unquoted.
        std::string command = std::string("'") + OMBREVALE_CONSENT_AGREEMENTS_TOOL + "' '" +
                              folder.string() + "' '" + output.string() + "' " + std::string(set);
        if (!terms.empty()) command += " '" + terms.string() + "'";
        // Standard error is discarded so that expected refusals do not clutter the test output;
        // callers only compare the status with zero.
        return std::system((command + " 2>/dev/null").c_str());
    }

    std::string fingerprint_of(std::string_view code) {
        return openssl_sha256_hex(read_bytes(folder / (std::string(code) + ".txt")));
    }

    // Each language's review status in the generated data.
    std::vector<std::string> review_statuses(const fs::path& terms) {
        // An unparsable file or one without a languages array gives an empty list, which then
        // fails any comparison with a full expected list.
        std::vector<std::string> statuses;
        const json::Value parsed = parse_file(terms);
        if (const json::Value* languages = parsed.find("languages");
            languages && languages->is_array()) {
            for (const json::Value& entry : languages->elements()) {
                statuses.emplace_back(member(entry, "reviewStatus"));
            }
        }
        return statuses;
    }

    fs::path folder;
};

TEST_F(ConsentAgreementGenerator, WritesTextsAndFingerprints) {
    // The text mixes a CRLF with a bare LF to show that line ends are kept exactly as they are in
    // the file.
    const std::string replaced = "Zeile\r\nmit CRLF\n";
    write_bytes(folder / "de.txt", replaced);
    const fs::path output = folder / "out.cpp";
    ASSERT_EQ(generate(output), 0);
    const std::string generated = read_bytes(output);
    EXPECT_NE(generated.find(openssl_sha256_hex(replaced)), std::string::npos);
    // Line-end bytes are expected as octal escapes, with the explicit length 16 passed to
    // string_view: 5 letters, CR, LF, "mit CRLF" and the final LF.
    EXPECT_NE(generated.find("std::string_view(\"Zeile\\015\\012mit CRLF\\012\", 16)"),
              std::string::npos);
    // With no terms path given, the generator writes no JSON file.
    EXPECT_FALSE(fs::exists(folder / "terms.json"));
}

// Every character a JSON string must escape comes back unchanged.
TEST_F(ConsentAgreementGenerator, WritesTermsGateData) {
    // The text holds a quote, a tab, a backslash, CR and LF, the control bytes 0x01 and 0x1F, a
    // non-ASCII letter and U+2028, all of which must pass through the JSON writer and the parser
    // unchanged.
    const std::string replaced = "\"Bedingungen\"\t\\ Zeile\r\n\x01\x1F\u00e4\u2028\n";
    write_bytes(folder / "de.txt", replaced);
    ASSERT_EQ(generate(folder / "out.cpp", folder / "terms.json"), 0);
    const json::Value terms = parse_file(folder / "terms.json");
    const json::Value* languages = terms.find("languages");
    ASSERT_TRUE(languages && languages->is_array() && languages->elements().size() == 14);
    // German sits at index 2 in the table's order.
    const json::Value& german = languages->elements()[2];
    EXPECT_EQ(member(german, "id"), "de");
    EXPECT_EQ(member(german, "text"), replaced);
    EXPECT_EQ(member(german, "contentSha256"), openssl_sha256_hex(replaced));
    EXPECT_EQ(member(terms, "set"), "development");
}

// The owners approve a text by its fingerprint; a supplied language without
// an approval waits for one.
TEST_F(ConsentAgreementGenerator, ReadsOwnerApprovalsOfSuppliedTexts) {
    // The approvals file mixes a comment line, a blank line, CRLF and LF endings; each entry is a
    // code, a space and that file's fingerprint.
    write_bytes(folder / "owner-approvals.txt", "# approved by the owners\r\n\nen-US " +
                                                    fingerprint_of("en-US") + "\r\nzh-CN " +
                                                    fingerprint_of("zh-CN") + "\n");
    ASSERT_EQ(generate(folder / "out.cpp", folder / "terms.json", "supplied"), 0);
    // Only en-US and zh-CN, the first and last rows, are approved; every other language is
    // expected to wait.
    std::vector<std::string> expected(kLanguageCount, "AWAITING_OWNER_APPROVAL");
    expected.front() = "OWNER_APPROVED";
    expected.back() = "OWNER_APPROVED";
    EXPECT_EQ(review_statuses(folder / "terms.json"), expected);

    // The same folder built as the development stand-ins: never approved.
    fs::remove(folder / "terms.json");
    // With the development set, the approvals file being present makes the run fail and write no
    // terms file; once it is removed, the run succeeds and every entry is DEVELOPMENT_PLACEHOLDER.
    EXPECT_NE(generate(folder / "out.cpp", folder / "terms.json"), 0);
    EXPECT_FALSE(fs::exists(folder / "terms.json"));
    fs::remove(folder / "owner-approvals.txt");
    ASSERT_EQ(generate(folder / "out.cpp", folder / "terms.json"), 0);
    EXPECT_EQ(review_statuses(folder / "terms.json"),
              std::vector<std::string>(kLanguageCount, "DEVELOPMENT_PLACEHOLDER"));
}

TEST_F(ConsentAgreementGenerator, RefusesApprovalsThatDoNotStand) {
    const std::string english = fingerprint_of("en-US");
    const struct {
        const char* name;
        std::optional<std::string> approvals;  // nothing: the file is missing
    } cases[] = {
        {"missing file", std::nullopt},
        {"another text", "fr " + english + "\n"},
        {"upper-case fingerprint", "en-US " + std::string(english.size(), 'A') + "\n"},
        {"no fingerprint", "en-US\n"},
        {"unknown language", "en-GB " + english + "\n"},
        {"approved twice", "en-US " + english + "\nen-US " + english + "\n"},
    };
    // Each case starts with no approvals file and writes its own; the refusals cover another
    // language's fingerprint, an all-'A' fingerprint, a missing fingerprint, an unknown code and a
    // repeated approval.
    for (const auto& c : cases) {
        fs::remove(folder / "owner-approvals.txt");
        if (c.approvals) write_bytes(folder / "owner-approvals.txt", *c.approvals);
        EXPECT_NE(generate(folder / "refused.cpp", folder / "refused.json", "supplied"), 0)
            << c.name;
        EXPECT_FALSE(fs::exists(folder / "refused.cpp")) << c.name;
        EXPECT_FALSE(fs::exists(folder / "refused.json")) << c.name;
    }
}

TEST_F(ConsentAgreementGenerator, RefusesBadFiles) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: the file is missing
    };
    // The invalid UTF-8 case uses lone single-byte accented characters with no continuation bytes;
    // the missing case deletes fr.txt.
    const Case cases[] = {
        {"empty", std::string()},
        {"nul byte", std::string("Terms\0more", 10)},
        {"invalid utf-8", std::string("Conditions g\xE9n\xE9rales\n")},
        {"surrogate", std::string("\xED\xA0\x80\n")},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.bytes) {
            write_bytes(folder / "fr.txt", *c.bytes);
        } else {
            fs::remove(folder / "fr.txt");
        }
        const fs::path output = folder / "refused.cpp";
        const fs::path terms = folder / "refused.json";
        // Each refusal is checked for both outputs, so the generator must not leave a partly
        // written source or JSON file.
        EXPECT_NE(generate(output, terms), 0) << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
        EXPECT_FALSE(fs::exists(terms)) << c.name;
    }
}

}  // namespace
}  // namespace ombrevale::consent
