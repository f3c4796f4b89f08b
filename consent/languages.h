// The 14 agreement languages in display order: the control texts written
// here, the agreement texts and their fingerprints generated at build time
// from the agreement folder the build was configured with.
#pragma once

#include <array>
#include <string_view>

#include "agreement_check.h"

namespace ombrevale::consent {

// Generated: each language's agreement text and the lowercase hexadecimal
// SHA-256 of its bytes, in the order of `agreement_languages`.
extern const std::string_view kAgreementTexts[kLanguageCount];
extern const std::string_view kAgreementFingerprints[kLanguageCount];
// "development" for the stand-in texts of the repository, else "supplied".
extern const std::string_view kAgreementSet;

// The language codes in table order; the generator reads <code>.txt.
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageCodes = {
    "en-US", "fr", "de", "it", "es", "pt-BR", "ru", "ja", "ko", "vi", "nl", "tr", "fa", "zh-CN"};

// The full table, row 0 shown first.
[[nodiscard]] std::array<AgreementLanguage, kLanguageCount> agreement_languages();

}  // namespace ombrevale::consent
