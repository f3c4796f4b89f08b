// The recovery phrase's words against the BIP 39 English list, so that a
// mistyped word is named before anything is sent: the phrase never leaves
// the page for this check. The list is the desktop program's own, read from
// its source at build time, so the two can never differ.
import listSource from "../../../../src/primitives/bitcoin/bip39_english.inc?raw";

const RECOVERY_WORDS: ReadonlySet<string> = new Set(Array.from(listSource.matchAll(/"([a-z]+)"/g), (match) => match[1] ?? ""));

/** How many words the list holds (2048). */
export const RECOVERY_WORD_COUNT = RECOVERY_WORDS.size;

export interface UnknownWord {
  /** Counted from 1. */
  readonly position: number;
  /** As typed. */
  readonly word: string;
}

/**
 * The first word of `phrase` that is not in the list, compared in lower case
 * as the phrase is sent. A last word without white space after it is still
 * being typed while the phrase is short of its length, and is not judged.
 */
export function firstUnknownWord(phrase: string, complete: boolean): UnknownWord | undefined {
  const words = phrase.trim() === "" ? [] : phrase.trim().split(/\s+/);
  const typing = !complete && !/\s$/.test(phrase);
  const judged = typing ? words.slice(0, -1) : words;
  const index = judged.findIndex((word) => !RECOVERY_WORDS.has(word.toLowerCase()));
  const word = judged[index];
  return word === undefined ? undefined : { position: index + 1, word };
}
