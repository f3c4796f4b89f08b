// The gate's own captions around the agreement, in the agreement's
// language: interface texts, not the owners', so they live here rather than
// in the consent program's agreement data.
import type { AGREEMENT_LANGUAGES } from "./agreement-data";

export interface AgreementCaptions {
  readonly title: string;
  readonly languageSelectorLabel: string;
}

export const AGREEMENT_CAPTIONS: Readonly<Record<(typeof AGREEMENT_LANGUAGES)[number], AgreementCaptions>> = {
  "en-US": { title: "Ombrevale Wallet Licence Agreement", languageSelectorLabel: "Agreement language" },
  fr: { title: "Contrat de licence d’Ombrevale Wallet", languageSelectorLabel: "Langue du contrat" },
  de: { title: "Lizenzvertrag für Ombrevale Wallet", languageSelectorLabel: "Sprache des Vertrags" },
  it: { title: "Contratto di licenza di Ombrevale Wallet", languageSelectorLabel: "Lingua del contratto" },
  es: { title: "Contrato de licencia de Ombrevale Wallet", languageSelectorLabel: "Idioma del contrato" },
  "pt-BR": { title: "Contrato de licença do Ombrevale Wallet", languageSelectorLabel: "Idioma do contrato" },
  ru: { title: "Лицензионное соглашение Ombrevale Wallet", languageSelectorLabel: "Язык соглашения" },
  ja: { title: "Ombrevale Wallet 使用許諾契約", languageSelectorLabel: "契約の言語" },
  ko: { title: "Ombrevale Wallet 사용권 계약", languageSelectorLabel: "계약 언어" },
  vi: { title: "Thỏa thuận cấp phép Ombrevale Wallet", languageSelectorLabel: "Ngôn ngữ của thỏa thuận" },
  nl: { title: "Licentieovereenkomst van Ombrevale Wallet", languageSelectorLabel: "Taal van de overeenkomst" },
  tr: { title: "Ombrevale Wallet Lisans Sözleşmesi", languageSelectorLabel: "Sözleşme dili" },
  fa: { title: "قرارداد مجوز Ombrevale Wallet", languageSelectorLabel: "زبان قرارداد" },
  "zh-CN": { title: "Ombrevale Wallet 许可协议", languageSelectorLabel: "协议语言" },
};
