// The global dictionary's lookup.
import type { Locale } from "./locales";
import { TRANSLATIONS } from "./translations";

/**
 * The global text of `key` in `locale`, or `key` itself when the locale has
 * none. There is deliberately no English fallback here: a gap in a locale
 * shows as its key.
 */
export function globalText(locale: Locale, key: string): string {
  const table: Readonly<Record<string, string | undefined>> = TRANSLATIONS[locale].global;
  return (Object.hasOwn(table, key) ? table[key] : undefined) ?? key;
}
