#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "consent/languages.h"

namespace ombrevale::consent {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
    EXPECT_EQ(check_agreement_table(rows.data(), rows.size()), std::nullopt);
    for (const AgreementLanguage& row : rows) {
        const std::string file = read_bytes(fs::path(OMBREVALE_CONSENT_AGREEMENTS_DIR) /
                                            (std::string(row.code) + ".txt"));
        EXPECT_EQ(row.text, file) << row.code;
        EXPECT_EQ(row.fingerprint, openssl_sha256_hex(file)) << row.code;
    }
    EXPECT_EQ(rows[0].code, "en-US");
    EXPECT_EQ(rows[13].code, "zh-CN");
    EXPECT_TRUE(kAgreementSet == "development" || kAgreementSet == "supplied");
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

    int generate(const fs::path& output) {
        const std::string command = std::string("'") + OMBREVALE_CONSENT_AGREEMENTS_TOOL + "' '" +
                                    folder.string() + "' '" + output.string() +
                                    "' development 2>/dev/null";
        return std::system(command.c_str());
    }

    fs::path folder;
};

TEST_F(ConsentAgreementGenerator, WritesTextsAndFingerprints) {
    const std::string replaced = "Zeile\r\nmit CRLF\n";
    write_bytes(folder / "de.txt", replaced);
    const fs::path output = folder / "out.cpp";
    ASSERT_EQ(generate(output), 0);
    const std::string generated = read_bytes(output);
    EXPECT_NE(generated.find(openssl_sha256_hex(replaced)), std::string::npos);
    EXPECT_NE(generated.find("std::string_view(\"Zeile\\015\\012mit CRLF\\012\", 16)"),
              std::string::npos);
}

TEST_F(ConsentAgreementGenerator, RefusesBadFiles) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: the file is missing
    };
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
        EXPECT_NE(generate(output), 0) << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
    }
}

}  // namespace
}  // namespace ombrevale::consent
