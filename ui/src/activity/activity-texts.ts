// The activity log's and analytics' texts by locale.
import type { Locale, PlaceholderValues, ScreenDictionary } from "../i18n";
import { fillPlaceholders, screenEntry, useLocale } from "../i18n";
import type { ActivityKey, ActivityTexts } from "./activity-texts-en";
import { englishActivity } from "./activity-texts-en";
import { ACTIVITY_TRANSLATIONS } from "./activity-texts-locales";

export type { ActivityKey, ActivityTexts } from "./activity-texts-en";

export const ACTIVITY_TEXTS: ScreenDictionary<ActivityTexts> = {
  "en-US": englishActivity,
  "en-CA": englishActivity,
  ...ACTIVITY_TRANSLATIONS,
  "fr-CA": ACTIVITY_TRANSLATIONS.fr,
};

export type ActivityTranslate = (key: ActivityKey, values?: PlaceholderValues) => string;

export function activityText(locale: Locale, key: ActivityKey, values?: PlaceholderValues): string {
  return fillPlaceholders(screenEntry(ACTIVITY_TEXTS, locale)[key], values);
}

export function useActivityTexts(): { readonly locale: Locale; readonly t: ActivityTranslate } {
  const { locale } = useLocale();
  return { locale, t: (key, values) => activityText(locale, key, values) };
}
