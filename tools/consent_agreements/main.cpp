// consent_agreements FOLDER OUTPUT.cpp SET [TERMS.json]
//
// Compiles the consent program's agreement texts, FOLDER/<code>.txt for each
// language, into OUTPUT.cpp with the SHA-256 fingerprint of each, byte for
// byte. Refuses a missing or empty file, a NUL byte and invalid UTF-8, so a
// text the window would refuse is never built in. SET names the texts
// ("development" or "supplied"). With TERMS.json, also writes the same texts
// and fingerprints with each language's control texts as one JSON document,
// for the web interface's terms gate to import. Leaves an output untouched
// when it already holds the same text, so nothing is rebuilt for nothing.
//
// A supplied set carries FOLDER/owner-approvals.txt: one line "<code>
// <fingerprint>" for each text its owners approved, blank lines and lines
// starting with "#" aside. A language is "OWNER_APPROVED" only when its line
// names the fingerprint of the text being built, so changing an approved
// text without a new approval fails the build; a language without a line is
// "AWAITING_OWNER_APPROVAL". The development stand-ins are never approved:
// each is "DEVELOPMENT_PLACEHOLDER", and an approvals file among them is
// refused. Only the JSON carries the review status: the terms gate holds
// acceptance back until every language is approved.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "consent/agreement_check.h"
#include "consent/languages.h"

namespace {

using namespace ombrevale::consent;

int fail(const std::string& message) {
    std::fprintf(stderr, "consent_agreements: %s\n", message.c_str());
    return 1;
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A string_view expression holding `bytes` exactly: printable ASCII as is,
// everything else as three-digit octal escapes (never joined to a digit).
std::string literal(const std::string& bytes) {
    std::string out = "std::string_view(\"";
    std::size_t column = 0;
    for (unsigned char c : bytes) {
        if (column >= 100) {
            out += "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            ++column;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
            column += 4;
        }
    }
    out += "\", " + std::to_string(bytes.size()) + ")";
    return out;
}

// A JSON string holding `text` (valid UTF-8 without NUL bytes): quotation
// marks, backslashes and control characters escaped, the rest as is.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

constexpr std::string_view kApprovalsFile = "owner-approvals.txt";
constexpr std::string_view kApproved = "OWNER_APPROVED";
constexpr std::string_view kAwaitingApproval = "AWAITING_OWNER_APPROVAL";
constexpr std::string_view kStandIn = "DEVELOPMENT_PLACEHOLDER";

std::optional<std::size_t> language_index(std::string_view code) {
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        if (kLanguageCodes[i] == code) return i;
    }
    return std::nullopt;
}

// Each language's review status from the owners' approvals, or an error
// text naming the line that cannot stand.
std::optional<std::string> read_approvals(const std::string& path, const std::string* texts,
                                          std::string_view* statuses) {
    std::string bytes;
    if (!read_file(path, bytes)) return "cannot read " + path;
    for (std::size_t i = 0; i < kLanguageCount; ++i) statuses[i] = kAwaitingApproval;
    std::istringstream lines(bytes);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + " line " + std::to_string(number);
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) return where + " is not \"<code> <fingerprint>\"";
        const std::string code = line.substr(0, space);
        const std::string fingerprint = line.substr(space + 1);
        const auto index = language_index(code);
        if (!index) return where + " names no agreement language: " + code;
        if (!is_fingerprint(fingerprint)) {
            return where + " holds no fingerprint (64 lowercase hexadecimal digits)";
        }
        if (statuses[*index] == kApproved) return where + " approves " + code + " a second time";
        if (fingerprint != hex_digest(sha256(texts[*index]))) {
            return where + " approves another text than " + code + ".txt";
        }
        statuses[*index] = kApproved;
    }
    return std::nullopt;
}

// The four control texts joined by line feeds, as the fingerprint of what
// the window and the terms gate show around the agreement.
std::string labels_text(const LanguageLabels& labels) {
    return std::string(labels.display_name) + "\n" + std::string(labels.accept) + "\n" +
           std::string(labels.decline) + "\n" + std::string(labels.instruction);
}

// {"version":"1.0","set":SET,"languages":[{id, displayName, sourceFile,
// contentSha256, reviewStatus, labelsSha256, acceptLabel, declineLabel,
// instruction, text}, ...]} in table order, one language a line.
std::string terms_json(const std::string& set, const std::string* texts,
                       const std::string_view* statuses) {
    std::string out = "{\"version\":\"1.0\",\"set\":" + json_string(set) + ",\"languages\":[\n";
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        const std::string code(kLanguageCodes[i]);
        const LanguageLabels& labels = kLanguageLabels[i];
        out += "{\"id\":" + json_string(code) +
               ",\"displayName\":" + json_string(labels.display_name) +
               ",\"sourceFile\":" + json_string(code + ".txt") + ",\"contentSha256\":\"" +
               hex_digest(sha256(texts[i])) + "\",\"reviewStatus\":" + json_string(statuses[i]) +
               ",\"labelsSha256\":\"" + hex_digest(sha256(labels_text(labels))) +
               "\",\"acceptLabel\":" + json_string(labels.accept) +
               ",\"declineLabel\":" + json_string(labels.decline) +
               ",\"instruction\":" + json_string(labels.instruction) +
               ",\"text\":" + json_string(texts[i]) + "}" + (i + 1 < kLanguageCount ? ",\n" : "\n");
    }
    return out + "]}\n";
}

const char* problem_text(TextProblem p) {
    switch (p) {
        case TextProblem::kEmpty:
            return "is empty";
        case TextProblem::kNulByte:
            return "holds a NUL byte";
        case TextProblem::kInvalidUtf8:
            return "is not valid UTF-8";
    }
    return "is refused";
}

bool write_if_changed(const std::string& path, const std::string& text) {
    std::string old;
    if (read_file(path, old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

int run(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        return fail("usage: consent_agreements FOLDER OUTPUT.cpp SET [TERMS.json]");
    }
    const std::string folder = argv[1];
    const std::string set = argv[3];
    if (set != "development" && set != "supplied") return fail("unknown set: " + set);
    std::ostringstream texts, fingerprints;
    std::string files[kLanguageCount];
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        const std::string path = folder + "/" + std::string(kLanguageCodes[i]) + ".txt";
        std::string& bytes = files[i];
        if (!read_file(path, bytes)) return fail("cannot read " + path);
        if (const auto problem = check_agreement_text(bytes)) {
            return fail(path + " " + problem_text(*problem));
        }
        texts << "    " << literal(bytes) << ",\n";
        fingerprints << "    \"" << hex_digest(sha256(bytes)) << "\",\n";
    }
    const std::string approvals = folder + "/" + std::string(kApprovalsFile);
    std::string_view statuses[kLanguageCount];
    if (set == "supplied") {
        if (const auto error = read_approvals(approvals, files, statuses)) return fail(*error);
    } else {
        if (std::filesystem::exists(approvals)) {
            return fail(approvals + ": the development stand-ins cannot be approved");
        }
        for (std::string_view& status : statuses) status = kStandIn;
    }
    std::string out =
        "// Generated by consent_agreements from the agreement texts; do not edit.\n"
        "#include \"consent/languages.h\"\n\n"
        "namespace ombrevale::consent {\n\n"
        "const std::string_view kAgreementSet = \"" +
        set +
        "\";\n\n"
        "const std::string_view kAgreementTexts[kLanguageCount] = {\n" +
        texts.str() +
        "};\n\n"
        "const std::string_view kAgreementFingerprints[kLanguageCount] = {\n" +
        fingerprints.str() + "};\n\n}  // namespace ombrevale::consent\n";
    if (!write_if_changed(argv[2], out)) return fail(std::string("cannot write ") + argv[2]);
    if (argc == 5 && !write_if_changed(argv[4], terms_json(set, files, statuses))) {
        return fail(std::string("cannot write ") + argv[4]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
