// The names of a pager's two buttons, in every locale: the one set the
// interface's pagers (the activity log, payments in progress, the wallet list) are read by.
import type { Locale, ScreenDictionary } from "../i18n";
import { screenEntry } from "../i18n";

export interface PagerTexts {
  readonly previous: string;
  readonly next: string;
}

const PAGER_TEXTS: ScreenDictionary<PagerTexts> = {
  "en-US": { previous: "Previous page", next: "Next page" },
  fr: { previous: "Page précédente", next: "Page suivante" },
  de: { previous: "Vorherige Seite", next: "Nächste Seite" },
  it: { previous: "Pagina precedente", next: "Pagina successiva" },
  es: { previous: "Página anterior", next: "Página siguiente" },
  "pt-BR": { previous: "Página anterior", next: "Próxima página" },
  ru: { previous: "Предыдущая страница", next: "Следующая страница" },
  hi: { previous: "पिछला पृष्ठ", next: "अगला पृष्ठ" },
  ja: { previous: "前のページ", next: "次のページ" },
  ko: { previous: "이전 페이지", next: "다음 페이지" },
  id: { previous: "Halaman sebelumnya", next: "Halaman berikutnya" },
  vi: { previous: "Trang trước", next: "Trang sau" },
  tr: { previous: "Önceki sayfa", next: "Sonraki sayfa" },
  nl: { previous: "Vorige pagina", next: "Volgende pagina" },
  pl: { previous: "Poprzednia strona", next: "Następna strona" },
  fa: { previous: "صفحهٔ قبل", next: "صفحهٔ بعد" },
  "zh-CN": { previous: "上一页", next: "下一页" },
  ar: { previous: "الصفحة السابقة", next: "الصفحة التالية" },
};

/** The pager's names in `locale`: Canadian English and Canadian French read as English and French. */
export function pagerTexts(locale: Locale): PagerTexts {
  return screenEntry(PAGER_TEXTS, locale, { byLanguage: true });
}
