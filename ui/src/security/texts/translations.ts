// Every locale's flow texts but American English.
import type { FlowTexts } from "./english";
import { english } from "./english";

export const TRANSLATED_FLOW_TEXTS: Readonly<Record<string, FlowTexts>> = {
  "en-CA": english,
};
