// Canadian English: the English texts, with Canadian spelling where a text differs.
import type { LocaleTexts } from "../dictionary-types";
import { englishAccess, englishGlobal, englishSecurity, englishSettings } from "./en-US";

export const enCA: LocaleTexts = {
  global: englishGlobal,
  settings: {
    ...englishSettings,
    appearanceDescription: "Customize the interface theme for this wallet.",
  },
  security: englishSecurity,
  access: englishAccess,
};
