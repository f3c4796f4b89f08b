// The route views' texts by locale. Error texts that the service or the
// core's checks produce stay as they are; these are the views' own words.
import type { Locale, PlaceholderValues, ScreenDictionary } from "../../i18n";
import { fillPlaceholders, isEnglishLocale, screenEntry } from "../../i18n";
import { ar, fa } from "./route-texts-rtl";
import { hi, id, ja, ko, vi, zhCN } from "./route-texts-east";
import type { RouteTextKey, RouteTexts } from "./route-texts-en";
import { ROUTE_TEXTS_EN } from "./route-texts-en";
import { nl, pl, ptBR, ru, tr } from "./route-texts-north";
import { de, es, fr, it } from "./route-texts-west";

export type { RouteTextKey, RouteTexts } from "./route-texts-en";

export const ROUTE_TEXTS: ScreenDictionary<RouteTexts> = {
  "en-US": ROUTE_TEXTS_EN,
  "en-CA": ROUTE_TEXTS_EN,
  fr,
  "fr-CA": fr,
  de,
  it,
  es,
  "pt-BR": ptBR,
  ru,
  hi,
  ja,
  ko,
  id,
  vi,
  tr,
  nl,
  pl,
  fa,
  "zh-CN": zhCN,
  ar,
};

export function routeText(locale: Locale, key: RouteTextKey, values?: PlaceholderValues): string {
  return fillPlaceholders(screenEntry(ROUTE_TEXTS, locale)[key], values);
}

// English text → key, for the route messages that travel as English status texts.
const KEY_OF_ENGLISH: ReadonlyMap<string, RouteTextKey> = new Map(
  (Object.entries(ROUTE_TEXTS_EN) as [RouteTextKey, string][]).map(([key, text]) => [text, key]),
);

/** A status text raised in English, in `locale` when it is one of the route texts; undefined otherwise. */
export function routeMessageText(message: string, locale: Locale): string | undefined {
  const key = KEY_OF_ENGLISH.get(message);
  return key === undefined ? undefined : routeText(locale, key);
}

/** True in the English locales, where the route's own status message is shown as the service wrote it. */
export function showsServiceStatusText(locale: Locale): boolean {
  return isEnglishLocale(locale);
}
