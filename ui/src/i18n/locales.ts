// The interface's locales, in the order the language list shows them.

export const SUPPORTED_LOCALES = [
  "en-US",
  "en-CA",
  "fr",
  "fr-CA",
  "de",
  "it",
  "es",
  "pt-BR",
  "ru",
  "hi",
  "ja",
  "ko",
  "id",
  "vi",
  "tr",
  "nl",
  "pl",
  "fa",
  "zh-CN",
  "ar",
] as const;

export type Locale = (typeof SUPPORTED_LOCALES)[number];

export type Direction = "ltr" | "rtl";

/** The locale used when nothing else applies, and the last fallback of every lookup. */
export const DEFAULT_LOCALE: Locale = "en-US";

const RIGHT_TO_LEFT: ReadonlySet<Locale> = new Set<Locale>(["fa", "ar"]);

/** True when `value` is exactly one of the supported locale codes. */
export function isLocale(value: unknown): value is Locale {
  return typeof value === "string" && (SUPPORTED_LOCALES as readonly string[]).includes(value);
}

/** True for the locales that speak English ("en-US", "en-CA"), where an English text needs no mark of its own. */
export function isEnglishLocale(locale: Locale): boolean {
  return locale === "en-US" || locale === "en-CA";
}

/** The writing direction of `locale`: "rtl" for Persian and Arabic, "ltr" otherwise. */
export function directionOf(locale: Locale): Direction {
  return RIGHT_TO_LEFT.has(locale) ? "rtl" : "ltr";
}
