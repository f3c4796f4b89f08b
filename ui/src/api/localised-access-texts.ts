import { accessText as localisedAccessText } from "../i18n/access-texts";
import type { AccessTextKey } from "./access-texts";

// The access text of key in locale; a code that is not a supported locale
// reads US English.
export function accessText(key: AccessTextKey, locale: string): string {
  return localisedAccessText(locale, key);
}
