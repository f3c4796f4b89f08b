// Whether every text on a page is laid out in its own direction. A text runs
// in the direction of its letters, not counting what it isolates (a wallet's
// name, an amount): a Persian sentence that opens with the name "Main" still
// runs right to left, a German one that opens with an Arabic name left to
// right. Laid out the other way, the punctuation or the figures at its ends
// stand at the wrong end ("Encrypted packages stored on this account:" with
// its colon first in Persian). A text whose letters are of both directions
// (an Arabic sentence naming "Bitcoin") runs as its language does, which the
// page knows and the text does not: it is left to the page. In a page of a
// right-to-left language, an English phrase (three words or more, or a
// sentence) must also say that it is English, or stand isolated as an
// outside text (a name, an id) does; the names that translations keep in
// Latin letters ("Bitcoin", "Regtest", "Ombrevale Private") are a word or
// two, also where a route joins them with arrows.
import type { Page } from "playwright-core";

/** One line per text laid out against its own direction, or unmarked English in a right-to-left page. */
export function directionFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const RIGHT_TO_LEFT_LETTER = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/u;
    const LETTERS = /\p{L}/gu;
    const ISOLATE_START = /[\u2066-\u2068]/u;
    const ISOLATE_END = "\u2069";
    /** What moves when a text runs the wrong way: anything at its ends that is no letter. */
    const NEUTRAL_END = /^[^\p{L}\p{M}]|[^\p{L}\p{M}]$/u;
    const WORDS = /\p{L}+/gu;
    const SENTENCE_END = /[.:?!…]$/u;
    const ARROWS = /[\u2190-\u21ff]/u;
    /** A phrase, not a name: three words or more between arrows, or a sentence. */
    const phrase = (text: string) =>
      SENTENCE_END.test(text) || text.split(ARROWS).some((part) => (part.match(WORDS) ?? []).length >= 3);

    /** `text` without what it isolates: what decides its own direction. */
    const outsideIsolates = (text: string): string => {
      let depth = 0;
      let kept = "";
      for (const character of text) {
        if (ISOLATE_START.test(character)) {
          depth += 1;
        } else if (character === ISOLATE_END) {
          depth = Math.max(0, depth - 1);
        } else if (depth === 0) {
          kept += character;
        }
      }
      return kept;
    };

    /** The direction of a text's letters; undefined without letters or with letters of both directions. */
    const ownDirection = (text: string): "ltr" | "rtl" | undefined => {
      const letters = text.match(LETTERS) ?? [];
      const rightToLeft = letters.filter((letter) => RIGHT_TO_LEFT_LETTER.test(letter)).length;
      if (letters.length === 0 || (rightToLeft > 0 && rightToLeft < letters.length)) {
        return undefined;
      }
      return rightToLeft > 0 ? "rtl" : "ltr";
    };

    const root = document.documentElement;
    const rightToLeftPage = getComputedStyle(root).direction === "rtl";
    const found: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent === null || parent.closest("[aria-hidden=true], script, style, input, textarea, select") !== null || parent.getClientRects().length === 0) {
        continue;
      }
      const text = node.textContent ?? "";
      const own = outsideIsolates(text).trim();
      const direction = ownDirection(own);
      if (direction === undefined) {
        continue;
      }
      const laidOut = getComputedStyle(parent).direction;
      if (laidOut !== direction && NEUTRAL_END.test(own)) {
        found.push(`"${text.trim()}" runs ${laidOut}, its own direction is ${direction}`);
        continue;
      }
      const marked = parent.closest("[lang]");
      const english = marked !== null && marked !== root && /^en\b/u.test(marked.getAttribute("lang") ?? "");
      const isolated = parent.closest("[dir]") !== root && laidOut === "ltr";
      if (rightToLeftPage && direction === "ltr" && phrase(own) && !english && !isolated) {
        found.push(`"${text.trim()}" is English, neither marked so nor isolated`);
      }
    }
    return found;
  });
}
