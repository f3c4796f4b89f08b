// The Overview's, the activity rows' and the Receive screen's texts by locale.
import type { Locale, PlaceholderValues, ScreenDictionary } from "../i18n";
import { fillPlaceholders, screenEntry, useLocale } from "../i18n";
import type { OverviewKey, OverviewTexts } from "./overview-texts-en";
import { englishOverview } from "./overview-texts-en";
import { OVERVIEW_TRANSLATIONS } from "./overview-texts-locales";

export type { OverviewKey, OverviewTexts } from "./overview-texts-en";

export const OVERVIEW_TEXTS: ScreenDictionary<OverviewTexts> = {
  "en-US": englishOverview,
  "en-CA": englishOverview,
  ...OVERVIEW_TRANSLATIONS,
  "fr-CA": OVERVIEW_TRANSLATIONS.fr,
};

export type OverviewTranslate = (key: OverviewKey, values?: PlaceholderValues) => string;

export function overviewText(locale: Locale, key: OverviewKey, values?: PlaceholderValues): string {
  return fillPlaceholders(screenEntry(OVERVIEW_TEXTS, locale)[key], values);
}

export function useOverviewTexts(): { readonly locale: Locale; readonly o: OverviewTranslate } {
  const { locale } = useLocale();
  return { locale, o: (key, values) => overviewText(locale, key, values) };
}
