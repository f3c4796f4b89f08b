// The flow texts of the active locale.
import type { Locale, ScreenDictionary } from "../../i18n";
import { screenEntry, useLocale } from "../../i18n";
import { english, type FlowTexts } from "./english";
import { TRANSLATED_FLOW_TEXTS } from "./translations";

export type { FlowTexts } from "./english";

export const FLOW_TEXTS: ScreenDictionary<FlowTexts> = { "en-US": english, ...TRANSLATED_FLOW_TEXTS };

export function flowTexts(locale: Locale): FlowTexts {
  return screenEntry(FLOW_TEXTS, locale);
}

export function useFlowTexts(): FlowTexts {
  return flowTexts(useLocale().locale);
}
