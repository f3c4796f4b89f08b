// Every locale's flow texts but American English.
import type { FlowTexts } from "./english";
import { english } from "./english";
import { de, es, fr, frCA, id, it, nl, pl, ptBR, tr, vi } from "./latin";
import { ar, fa, hi, ja, ko, ru, zhCN } from "./other-scripts";

export const TRANSLATED_FLOW_TEXTS: Readonly<Record<string, FlowTexts>> = {
  "en-CA": english,
  fr,
  "fr-CA": frCA,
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
