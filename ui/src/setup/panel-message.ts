// What a set-up panel's message line says.

/**
 * The text of a failure (a service or native text, shown isolated in its own
 * direction; "" for none), or a sentence of ours whose outside parts are
 * already isolated, shown in the page's direction, or marked English when it
 * is English whatever the page's language (a fixed text, a fallback).
 */
export type PanelMessage = string | { readonly sentence: string; readonly english?: boolean };

/** One of the panels' fixed English sentences. */
export function englishSentence(sentence: string): PanelMessage {
  return { sentence, english: true };
}
