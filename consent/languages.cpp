/*
 * Builds the language table by joining, index by index, the code, control labels, generated
 * fingerprint and generated agreement text, so the four arrays must share one order.
 */
#include "languages.h"

namespace ombrevale::consent {

std::array<AgreementLanguage, kLanguageCount> agreement_languages() {
    std::array<AgreementLanguage, kLanguageCount> rows{};
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        const LanguageLabels& labels = kLanguageLabels[i];
        rows[i] = {kLanguageCodes[i],  labels.display_name, kAgreementFingerprints[i],
                   kAgreementTexts[i], labels.accept,       labels.decline,
                   labels.instruction};
    }
    return rows;
}

}  // namespace ombrevale::consent
