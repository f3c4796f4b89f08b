// The access gates' texts in every locale, for the request runtime and the gates.
import type { AccessTable, AccessTextKey } from "./dictionary-types";
import type { Locale } from "./locales";
import { DEFAULT_LOCALE, isLocale, SUPPORTED_LOCALES } from "./locales";
import { TRANSLATIONS } from "./translations";

export type { AccessTextKey } from "./dictionary-types";

export const ACCESS_TEXT_KEYS = Object.keys(TRANSLATIONS[DEFAULT_LOCALE].access) as AccessTextKey[];

/** The access texts by locale, then by key. */
export const ACCESS_TEXTS: Readonly<Record<Locale, AccessTable>> = Object.fromEntries(
  SUPPORTED_LOCALES.map((locale) => [locale, TRANSLATIONS[locale].access]),
) as Record<Locale, AccessTable>;

/** The access text of `key` in `locale`; a code that is not a supported locale reads en-US. */
export function accessText(locale: string, key: AccessTextKey): string {
  return ACCESS_TEXTS[isLocale(locale) ? locale : DEFAULT_LOCALE][key];
}
