// The frame's own texts, kept apart from the shared dictionaries.
import type { Locale } from "../i18n";

export interface ShellTexts {
  /** The first stop of every page: jumps past the sidebar to the page's content. */
  readonly skipToContent: string;
}

export const SHELL_TEXTS: Readonly<Record<Locale, ShellTexts>> = {
  "en-US": { skipToContent: "Skip to content" },
  "en-CA": { skipToContent: "Skip to content" },
  fr: { skipToContent: "Aller au contenu" },
  "fr-CA": { skipToContent: "Passer au contenu" },
  de: { skipToContent: "Zum Inhalt springen" },
  it: { skipToContent: "Vai al contenuto" },
  es: { skipToContent: "Saltar al contenido" },
  "pt-BR": { skipToContent: "Pular para o conteúdo" },
  ru: { skipToContent: "Перейти к содержимому" },
  hi: { skipToContent: "सामग्री पर जाएँ" },
  ja: { skipToContent: "本文へスキップ" },
  ko: { skipToContent: "본문으로 건너뛰기" },
  id: { skipToContent: "Langsung ke konten" },
  vi: { skipToContent: "Chuyển đến nội dung" },
  tr: { skipToContent: "İçeriğe geç" },
  nl: { skipToContent: "Naar de inhoud" },
  pl: { skipToContent: "Przejdź do treści" },
  fa: { skipToContent: "رفتن به محتوا" },
  "zh-CN": { skipToContent: "跳到主要内容" },
  ar: { skipToContent: "انتقل إلى المحتوى" },
};

export function shellTexts(locale: Locale): ShellTexts {
  return SHELL_TEXTS[locale];
}
