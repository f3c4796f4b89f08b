// Lookup for the small dictionaries that screens keep of their own.
import type { Locale } from "./locales";

/** A screen's texts by locale code; en-US is the one entry every screen must have. */
export type ScreenDictionary<T> = Readonly<{ "en-US": T }> & Readonly<Partial<Record<string, T>>>;

export interface ScreenLookupOptions {
  /** Also try the language part before the hyphen ("fr" for "fr-CA"). */
  readonly byLanguage?: boolean;
}

/**
 * The entry of `locale`, else (when asked) that of its language part, else
 * the en-US entry.
 */
export function screenEntry<T>(
  dictionary: ScreenDictionary<T>,
  locale: Locale,
  options: ScreenLookupOptions = {},
): T {
  const own = dictionary[locale];
  if (own !== undefined) {
    return own;
  }
  if (options.byLanguage) {
    const language = locale.split("-")[0] ?? locale;
    const shared = dictionary[language];
    if (shared !== undefined) {
      return shared;
    }
  }
  return dictionary["en-US"];
}
