// The Updates screen's title in every locale, for the sidebar's entry.
import type { Locale } from "../i18n";

export const UPDATES_TITLE: Readonly<Record<Locale, string>> = {
  "en-US": "Updates",
  "en-CA": "Updates",
  fr: "Mises à jour",
  "fr-CA": "Mises à jour",
  de: "Updates",
  it: "Aggiornamenti",
  es: "Actualizaciones",
  "pt-BR": "Atualizações",
  ru: "Обновления",
  hi: "अपडेट",
  ja: "アップデート",
  ko: "업데이트",
  id: "Pembaruan",
  vi: "Cập nhật",
  tr: "Güncellemeler",
  nl: "Updates",
  pl: "Aktualizacje",
  fa: "به‌روزرسانی‌ها",
  "zh-CN": "更新",
  ar: "التحديثات",
};
