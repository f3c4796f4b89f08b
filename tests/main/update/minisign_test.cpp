// Minisign verification against signatures the minisign tool made
// (tests/data/update, scripts/gen-update-fixtures), and against each field
// of them changed.
#include "main/update/minisign.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/update/update_test_support.h"
#include "ombrevale/deployment.h"

namespace ombrevale::shell::update {
namespace {

using test::read_bytes;
using test::read_text;

// The trusted comment the minisign tool wrote into both fixture signatures; the signer test passes
// the same text so its output can match the tool's line for line.
constexpr std::string_view kToolComment = "timestamp:1700000000\tfile:package.bin";

// Splits on '\n' and drops the final newline, so "a\nb\n" gives {"a", "b"}; join_lines puts one
// newline after each line, so a split file joins back to the same text.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Changes one byte of a Base64 line's content.
std::string flip_byte(const std::string& line, std::size_t index, std::uint8_t mask = 0x01) {
    // XORs the decoded byte at index with mask and encodes the result again, so the line stays
    // valid Base64 and only that byte differs; bytes.at throws if index is past the decoded
    // length.
    auto bytes = *encoding::base64_decode(line);
    bytes.at(index) ^= mask;
    return encoding::base64_encode(bytes);
}

// Like flip_byte but stores a fixed value, for cases that need a byte the reader must not accept.
std::string set_byte(const std::string& line, std::size_t index, std::uint8_t value) {
    auto bytes = *encoding::base64_decode(line);
    bytes.at(index) = value;
    return encoding::base64_encode(bytes);
}

// Reads the key and signature in their file form and returns the first reading error, so a case
// can fail while reading the key, while reading the signature or in verify; callers only look for
// a part of the message.
Expected<void, std::string> check(const std::string& public_key_file,
                                  const std::string& signature_file,
                                  const std::vector<std::uint8_t>& data) {
    OV_TRY(auto key, read_public_key_file(public_key_file));
    OV_TRY(auto signature, read_signature_file(signature_file));
    return verify(key, signature, data);
}

// The fixtures hold both forms: the "ED" file is the prehashed algorithm and the "Ed" file the
// plain one.
TEST(Minisign, VerifiesTheToolsSignaturesInBothForms) {
    const auto package = read_bytes("update/package.bin");
    const std::string public_key = read_text("update/dev.pub");
    for (const auto& [name, algorithm] :
         {std::pair{"update/package.bin.ED.minisig", MinisignAlgorithm::Prehashed},
          std::pair{"update/package.bin.Ed.minisig", MinisignAlgorithm::Plain}}) {
        SCOPED_TRACE(name);
        const std::string file = read_text(name);
        // As the configuration and the feed give them: Base64 of each file.
        const auto key = read_public_key(test::base64_of(public_key));
        const auto signature = read_signature(test::base64_of(file));
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(signature) << signature.error();
        EXPECT_EQ(signature->algorithm, algorithm);
        EXPECT_EQ(signature->trusted_comment, kToolComment);
        // Both fixture signatures carry the key id of dev.pub, which key_id_text prints as sixteen
        // hexadecimal digits.
        EXPECT_EQ(key_id_text(key->key_id), "24DFB43D648A1462");
        EXPECT_TRUE(verify(*key, *signature, package));
    }
}

TEST(Minisign, TheDevelopmentBuildTrustsTheDevelopmentKey) {
    // The configured key equals dev.pub only in a development build; a deployment build configures
    // its own key, so the comparison would not hold there.
    if (!build::kDevelopmentDeployment) GTEST_SKIP() << "a deployment key is configured";
    const auto configured = read_public_key(build::kUpdatePublicKey);
    const auto tool = read_public_key_file(read_text("update/dev.pub"));
    ASSERT_TRUE(configured) << configured.error();
    ASSERT_TRUE(tool) << tool.error();
    EXPECT_EQ(configured->key_id, tool->key_id);
    EXPECT_EQ(configured->key, tool->key);
}

TEST(Minisign, TheTestSignerWritesWhatTheToolWrites) {
    const auto package = read_bytes("update/package.bin");
    const auto signer = test::MinisignSigner::development();
    EXPECT_EQ(signer.public_key_file(), read_text("update/dev.pub"));
    // Each form is compared with its own fixture: prehashed with the "ED" file, plain with the
    // "Ed" file.
    for (bool prehashed : {true, false}) {
        SCOPED_TRACE(prehashed);
        const auto tool = split_lines(read_text(prehashed ? "update/package.bin.ED.minisig"
                                                          : "update/package.bin.Ed.minisig"));
        const auto ours = split_lines(signer.signature_file(package, prehashed, kToolComment));
        // Four lines: untrusted comment, signature, trusted comment and global signature.
        ASSERT_EQ(ours.size(), 4u);
        // Ed25519 is deterministic: all but the untrusted comment match.
        EXPECT_EQ(std::vector(ours.begin() + 1, ours.end()),
                  std::vector(tool.begin() + 1, tool.end()));
    }
}

TEST(Minisign, RefusesASignatureOfAnotherKey) {
    const auto package = read_bytes("update/package.bin");
    const std::string other = read_text("update/package.bin.other.minisig");
    // The other key's signature first verifies under its own key, so the refusal that follows
    // comes from the key mismatch and not from a damaged file.
    EXPECT_TRUE(check(read_text("update/other.pub"), other, package));
    const auto refused = check(read_text("update/dev.pub"), other, package);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("signed with another key"), std::string::npos)
        << refused.error();
    // The message also names the key id the configuration trusts.
    EXPECT_NE(refused.error().find("trusted key id 24DFB43D648A1462"), std::string::npos);
}

TEST(Minisign, ChecksEveryFieldOfTheSignatureAndTheData) {
    const auto package = read_bytes("update/package.bin");
    const std::string public_key = read_text("update/dev.pub");
    using Lines = std::vector<std::string>;
    // Each case changes the split lines or a copy of the data, and names a part of the expected
    // error.
    struct Case {
        std::string name;
        std::function<void(Lines&, std::vector<std::uint8_t>&)> change;
        std::string error_part;  // empty: still verifies
    };
    // Offsets into the 74 decoded bytes of the signature line: bytes 0 and 1 are the algorithm, 2
    // to 9 the key id, 10 to 73 the signature; the global signature covers the trusted comment, so
    // changing either one gives the same trusted-comment error.
    const std::vector<Case> cases{
        {"untrusted comment text (not covered)",
         [](Lines& l, auto&) { l[0] = "untrusted comment: anything at all"; }, ""},
        {"CRLF line ends",
         [](Lines& l, auto&) {
             // Every line, the last one too, gets a carriage return before its newline, and the
             // reader still accepts the file.
             for (auto& line : l) line += "\r";
         },
         ""},
        {"untrusted comment prefix", [](Lines& l, auto&) { l[0] = "comment: x"; },
         "not an untrusted comment"},
        // "ED" read as "Ed" and the other way round.
        {"algorithm swapped", [](Lines& l, auto&) { l[1] = flip_byte(l[1], 1, 'D' ^ 'd'); },
         "signature is not valid"},
        {"unknown algorithm", [](Lines& l, auto&) { l[1] = set_byte(l[1], 1, 'X'); },
         "unknown signature algorithm"},
        {"key id", [](Lines& l, auto&) { l[1] = flip_byte(l[1], 2); }, "another key"},
        {"signature, first byte", [](Lines& l, auto&) { l[1] = flip_byte(l[1], 10); },
         "signature is not valid"},
        {"signature, last byte", [](Lines& l, auto&) { l[1] = flip_byte(l[1], 73, 0x10); },
         "signature is not valid"},
        {"signature line short",
         [](Lines& l, auto&) {
             // Decoding and encoding again keeps the line valid Base64 with 73 bytes, so the
             // refusal comes from the length check and not from the Base64 check.
             auto bytes = *encoding::base64_decode(l[1]);
             bytes.pop_back();
             l[1] = encoding::base64_encode(bytes);
         },
         "not Base64 of 74 bytes"},
        {"signature line not Base64", [](Lines& l, auto&) { l[1] += "*"; },
         "not Base64 of 74 bytes"},
        {"trusted comment text", [](Lines& l, auto&) { l[2] += "\tfile:other.bin"; },
         "trusted comment is not valid"},
        {"trusted comment prefix", [](Lines& l, auto&) { l[2] = l[2].substr(8); },
         "not a trusted comment"},
        {"global signature", [](Lines& l, auto&) { l[3] = flip_byte(l[3], 0); },
         "trusted comment is not valid"},
        {"global signature short",
         [](Lines& l, auto&) { l[3] = encoding::base64_encode(std::vector<std::uint8_t>(63)); },
         "not Base64 of 64 bytes"},
        {"a fifth line", [](Lines& l, auto&) { l.push_back(""); }, "exactly four lines"},
        {"three lines", [](Lines& l, auto&) { l.pop_back(); }, "exactly four lines"},
        {"data changed", [](Lines&, auto& data) { data[0] ^= 1; }, "signature is not valid"},
        {"data extended", [](Lines&, auto& data) { data.push_back(0); }, "signature is not valid"},
        {"data shortened", [](Lines&, auto& data) { data.pop_back(); }, "signature is not valid"},
    };
    // Every case runs against both fixtures; in "algorithm swapped" the mask 'D' ^ 'd' is 0x20,
    // which turns 'D' (0x44) into 'd' (0x64) and back, so each signature is checked under the
    // other algorithm.
    for (const char* fixture : {"update/package.bin.ED.minisig", "update/package.bin.Ed.minisig"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fixture) + ": " + c.name);
            // Each case starts from a fresh copy of the fixture and of the package, so no change
            // carries over to the next case.
            Lines lines = split_lines(read_text(fixture));
            auto data = package;
            c.change(lines, data);
            const auto result = check(public_key, join_lines(lines), data);
            // An empty error_part means the change must leave the signature valid.
            if (c.error_part.empty()) {
                EXPECT_TRUE(result) << result.error();
            } else {
                // An unexpected success ends the whole test here, before error() is read from it.
                ASSERT_FALSE(result);
                EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
            }
        }
    }
}

// The key line decodes to 42 bytes: algorithm in bytes 0 and 1, key id in 2 to 9, the Ed25519 key
// in 10 to 41; so "key id" flips byte 9 and "key" flips byte 20.
TEST(Minisign, ChecksEveryFieldOfThePublicKey) {
    const auto package = read_bytes("update/package.bin");
    // One prehashed signature serves every case, so a changed key byte shows up as an invalid
    // signature and a changed key id as another key.
    const std::string signature = read_text("update/package.bin.ED.minisig");
    const auto lines = split_lines(read_text("update/dev.pub"));
    struct Case {
        std::string name, file, error_part;
    };
    const std::vector<Case> cases{
        {"no final newline", lines[0] + "\n" + lines[1], ""},
        {"comment prefix", "comment: x\n" + lines[1] + "\n", "not an untrusted comment"},
        {"algorithm", lines[0] + "\n" + set_byte(lines[1], 1, 'D') + "\n", "not an Ed25519 key"},
        {"key id", lines[0] + "\n" + flip_byte(lines[1], 9) + "\n", "another key"},
        {"key", lines[0] + "\n" + flip_byte(lines[1], 20) + "\n", "signature is not valid"},
        {"key line short",
         lines[0] + "\n" + encoding::base64_encode(std::vector<std::uint8_t>(41)) + "\n",
         "not Base64 of 42 bytes"},
        {"one line", lines[1] + "\n", "exactly two lines"},
        {"three lines", lines[0] + "\n" + lines[1] + "\n\n", "exactly two lines"},
    };
    // A key file without its final newline still reads, while a third, empty line counts as a line
    // and is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = check(c.file, signature, package);
        if (c.error_part.empty()) {
            EXPECT_TRUE(result) << result.error();
        } else {
            ASSERT_FALSE(result);
            EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
        }
    }
}

// Configured values are Base64 of a whole file, so text that is not standard Base64 is refused
// before any minisign parsing, with a fixed message naming the key or the signature.
TEST(Minisign, RefusesConfiguredValuesThatAreNotBase64) {
    const auto key = read_public_key("not base64!");
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), "the update public key is not standard Base64");
    // A trailing newline is enough to make the value not standard Base64.
    const auto signature = read_signature("c2ln\n");
    ASSERT_FALSE(signature);
    EXPECT_EQ(signature.error(), "the update signature is not standard Base64");
}

}  // namespace
}  // namespace ombrevale::shell::update
