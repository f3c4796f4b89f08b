import { ACCESS_TEXTS_EN, type AccessTextKey, type AccessTexts } from "./access-texts";

// The access texts by locale. This table is the one place they are looked up:
// the localisation's translated lists take its place, and a locale without a
// list falls back to US English (Canadian English repeats it).
const ACCESS_TEXTS_BY_LOCALE: Readonly<Partial<Record<string, AccessTexts>>> = {
  "en-US": ACCESS_TEXTS_EN,
  "en-CA": ACCESS_TEXTS_EN,
};

export function accessText(key: AccessTextKey, locale: string): string {
  return (ACCESS_TEXTS_BY_LOCALE[locale] ?? ACCESS_TEXTS_EN)[key];
}
