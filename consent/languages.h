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

// The texts of a language's controls, in the order of `kLanguageCodes`.
struct LanguageLabels {
    std::string_view display_name;
    std::string_view accept;
    std::string_view decline;
    std::string_view instruction;
};

// Quotation marks inside an instruction are part of its text.
inline constexpr LanguageLabels kLanguageLabels[kLanguageCount] = {
    {"English (United States)", "ACCEPT", "DECLINE",
     "Read the complete agreement. Scroll to the bottom, then explicitly select ACCEPT."},
    {"Français", "J'accepte", "Je n'accepte pas",
     "Veuillez lire l'intégralité du texte ci-dessus jusqu'à la fin, puis sélectionnez "
     "\"J'accepte\" pour confirmer votre accord."},
    {"Deutsch", "Ich stimme zu", "Ich stimme nicht zu",
     "Bitte lesen Sie die gesamten Bedingungen, scrollen Sie zum Ende und wählen Sie \"Ich "
     "stimme zu\", um die Vereinbarung explizit zu akzeptieren."},
    {"Italiano", "ACCETTO", "NON ACCETTO",
     "SI PREGA DI LEGGERE ATTENTAMENTE QUESTI TERMINI PRIMA DI INSTALLARE O UTILIZZARE "
     "OMBREVALE WALLET."},
    {"Español", "ACEPTO", "NO ACEPTO",
     "Desplácese hasta el final del documento y acepte explícitamente los términos para "
     "continuar."},
    {"Português (Brasil)", "Concordo", "Discordo",
     "Role até o final do documento e selecione \"Concordo\" para aceitar estes termos."},
    {"Русский", "Я согласен", "Я не согласен",
     "Прокрутите до конца документа, чтобы принять условия."},
    {"日本語", "同意する", "同意しない",
     "本規約を最後まで確認した上で、「同意する」を選択してください。"},
    {"한국어", "동의함", "동의하지 않음",
     "모든 내용을 읽고 동의하신다면 \"동의함\"을 선택하여 진행해 주십시오."},
    {"Tiếng Việt", "TÔI ĐỒNG Ý", "TÔI KHÔNG ĐỒNG Ý",
     "Vui lòng đọc hết các điều khoản trên trước khi tiếp tục. Nếu bạn đã hiểu và đồng ý, hãy "
     "nhấp vào ĐỒNG Ý bên dưới để xác nhận."},
    {"Nederlands", "Ik ga akkoord", "Ik ga niet akkoord",
     "Scrol naar het einde van de voorwaarden en selecteer vervolgens \"Ik ga akkoord\" om te "
     "bevestigen dat u deze voorwaarden begrijpt en ermee instemt."},
    {"Türkçe", "KABUL EDİYORUM", "KABUL ETMİYORUM",
     "Lütfen metni sonuna kadar kaydırın ve kabul ediyorsanız KABUL EDİYORUM düğmesine basın."},
    {"فارسی", "موافقم", "مخالفم", "لطفاً برای فعال شدن دکمه پذیرش، تا انتها مطالعه کنید."},
    {"简体中文", "我同意", "我不同意", "在选择“我同意”之前，请务必滚动阅读完整的服务条款。"},
};

// The full table, row 0 shown first.
[[nodiscard]] std::array<AgreementLanguage, kLanguageCount> agreement_languages();

}  // namespace ombrevale::consent
