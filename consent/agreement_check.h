// Checks on the agreement texts and their table: what the build refuses to
// ship and what the window refuses to show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrevale::consent {

// One language: seven UTF-8 texts in table order.
struct AgreementLanguage {
    std::string_view code;
    std::string_view display_name;
    std::string_view fingerprint;  // lowercase hexadecimal SHA-256 of `text`
    std::string_view text;
    std::string_view accept_label;
    std::string_view decline_label;
    std::string_view instruction;
};

inline constexpr std::size_t kLanguageCount = 14;

enum class TextProblem { kEmpty, kNulByte, kInvalidUtf8 };

// Why a text cannot be shipped or shown, or nothing when it can. UTF-8 is
// strict: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] std::optional<TextProblem> check_agreement_text(std::string_view bytes);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// 64 lowercase hexadecimal digits.
[[nodiscard]] bool is_fingerprint(std::string_view text);

// Lowercase hexadecimal of a 32-byte digest.
[[nodiscard]] std::string hex_digest(const std::array<std::uint8_t, 32>& digest);

// The stored fingerprint equals the recomputed one: same length, same bytes
// (an upper-case stored fingerprint never matches).
[[nodiscard]] bool fingerprint_matches(std::string_view stored, std::string_view computed);

// SHA-256 of `bytes`, for the build-time generator (the window uses the
// operating system's provider).
[[nodiscard]] std::array<std::uint8_t, 32> sha256(std::string_view bytes);

enum class TableProblem {
    kWrongRowCount,
    kDuplicateCode,
    kBadFingerprint,
    kBadText,
    kBadLabel,
};

struct TableIssue {
    TableProblem problem;
    std::size_t row;
};

// Checks a table of languages: 14 rows, distinct non-empty codes, every
// fingerprint well formed and equal to its text's SHA-256, every text
// shippable, every label and name valid non-empty UTF-8.
[[nodiscard]] std::optional<TableIssue> check_agreement_table(const AgreementLanguage* rows,
                                                              std::size_t count);

}  // namespace ombrevale::consent
