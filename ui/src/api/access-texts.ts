// The access screens' texts: their keys and English texts are the
// localisation's data; the request runtime names them through this module.
import { ACCESS_TEXTS } from "../i18n/access-texts";
import type { AccessTextKey } from "../i18n/access-texts";

export type { AccessTextKey } from "../i18n/access-texts";
export { ACCESS_TEXT_KEYS } from "../i18n/access-texts";

export type AccessTexts = Readonly<Record<AccessTextKey, string>>;

export const ACCESS_TEXTS_EN: AccessTexts = ACCESS_TEXTS["en-US"];
