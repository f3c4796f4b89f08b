// Whether the formatted amounts on a page read in their own order. A figure
// with a unit written in Latin or another left-to-right script ("97,500.00
// US$", "$1.00", "0.0250 BTC", "500,000 sats", "0.5%") is one left-to-right
// unit, so each of its characters stands to the right of the one before it
// on screen. A figure with an Arabic-script unit ("500,000 ساتوشي") reads
// right to left as a whole: its digits still run left to right, and the
// unit stands to the left of the figure. In right-to-left text an amount
// that is not isolated comes apart ("$US 97,500.00", "sats 500000"); in a
// narrow place an amount may break across lines ("0.00234000" above "BTC").
// This finds every such amount.
import type { Page } from "playwright-core";

interface CharacterBox {
  /** The character's index in its text node. */
  readonly index: number;
  readonly rect: DOMRect;
}

/**
 * The boxes of the characters from `start` to `end` of `node`, blank and
 * zero-width ones left out. Runs in the page: the checks below hand it
 * there as its source.
 */
function characterBoxes(node: Text, start: number, end: number): CharacterBox[] {
  const text = node.textContent ?? "";
  const found: CharacterBox[] = [];
  for (let index = start; index < end; index += 1) {
    if (/\s/u.test(text[index] ?? "")) {
      continue;
    }
    const range = document.createRange();
    range.setStart(node, index);
    range.setEnd(node, index + 1);
    const rect = range.getBoundingClientRect();
    if (rect.width > 0) {
      found.push({ index, rect });
    }
  }
  return found;
}

/** Runs `check` in the page with `characterBoxes` and `arg`. */
function withCharacterBoxes<A, R>(page: Page, check: (boxesOf: typeof characterBoxes, arg: A) => R, arg: A): Promise<R> {
  return page.evaluate<R>(`(${check.toString()})(${characterBoxes.toString()}, ${JSON.stringify(arg)})`);
}

/** One line per amount shown out of order or across lines, naming the text it sits in. */
export function amountsOutOfOrder(page: Page): Promise<string[]> {
  return withCharacterBoxes(
    page,
    (boxesOf) => {
      const SIGN = String.raw`(?:[A-Z]{1,3}\$|[$€£¥₹₩%٪]|BTC|[Ss]ats?\b|сат|聪)`;
      const FIGURE = String.raw`[-+]?\d(?:[\d.,]*\d)?`;
      // Between figure and unit: a space, and the isolates and marks that formatting puts there.
      const SPACE = String.raw`[\u00a0\u202f \u200e\u200f\u2066-\u2069]{0,4}`;
      const AMOUNT = new RegExp(String.raw`${SIGN}${SPACE}${FIGURE}|${FIGURE}${SPACE}${SIGN}`, "gu");
      const RIGHT_TO_LEFT_AMOUNT = new RegExp(String.raw`(${FIGURE})${SPACE}(ساتوشي|ساتوشی)`, "gu");
      const found: string[] = [];

      const boxes = (node: Text, start: number, end: number): DOMRect[] => boxesOf(node, start, end).map(({ rect }) => rect);
      const sameLine = (a: DOMRect, b: DOMRect) => Math.abs(a.top - b.top) < a.height / 2;
      /** Each box right of the one before it, on one line. */
      const leftToRight = (rects: DOMRect[]) =>
        rects.every((rect, i) => {
          const previous = rects[i - 1];
          return previous === undefined || (sameLine(rect, previous) && rect.left >= previous.left);
        });

      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        const text = node.textContent ?? "";
        const parent = node.parentElement;
        if (parent === null || parent.closest("svg, [aria-hidden=true], input, textarea") !== null || parent.getClientRects().length === 0) {
          continue;
        }
        const textNode = node as Text;
        for (const match of text.matchAll(AMOUNT)) {
          if (!leftToRight(boxes(textNode, match.index, match.index + match[0].length))) {
            found.push(`"${match[0]}" in "${text.trim()}"`);
          }
        }
        for (const match of text.matchAll(RIGHT_TO_LEFT_AMOUNT)) {
          const figure = match[1] ?? "";
          const figureBoxes = boxes(textNode, match.index, match.index + figure.length);
          const unitBoxes = boxes(textNode, match.index + figure.length, match.index + match[0].length);
          const first = figureBoxes[0];
          const figureLeft = Math.min(...figureBoxes.map((rect) => rect.left));
          const unitRight = Math.max(...unitBoxes.map((rect) => rect.right));
          const unitBeside = first !== undefined && unitBoxes.every((rect) => sameLine(rect, first));
          if (!leftToRight(figureBoxes) || !unitBeside || unitRight > figureLeft + 1) {
            found.push(`"${match[0]}" in "${text.trim()}"`);
          }
        }
      }
      return found;
    },
    null,
  );
}

/**
 * The characters a text field draws, left to right as they stand on screen
 * (blank and zero-width ones left out). A field's own drawing cannot be
 * measured, so its text is laid out in a hidden copy with the field's
 * direction and font, which the browser orders as it orders the field.
 */
export function drawnFieldText(page: Page, selector: string): Promise<string> {
  return withCharacterBoxes(
    page,
    (boxesOf, fieldSelector) => {
      const field = document.querySelector(fieldSelector);
      if (!(field instanceof HTMLInputElement)) {
        throw new Error(`no text field ${fieldSelector}`);
      }
      const style = getComputedStyle(field);
      const copy = document.createElement("div");
      for (const property of ["direction", "unicode-bidi", "font-family", "font-size", "font-weight", "font-style", "letter-spacing", "font-variant-numeric"]) {
        copy.style.setProperty(property, style.getPropertyValue(property));
      }
      Object.assign(copy.style, { position: "fixed", top: "0", left: "0", whiteSpace: "pre", visibility: "hidden" });
      copy.textContent = field.value;
      document.body.append(copy);
      try {
        const text = copy.firstChild;
        return text instanceof Text
          ? boxesOf(text, 0, text.length)
              .sort((a, b) => a.rect.left - b.rect.left)
              .map(({ index }) => text.data[index] ?? "")
              .join("")
          : "";
      } finally {
        copy.remove();
      }
    },
    selector,
  );
}

/**
 * The texts on a page that write digits other than Western ones: every
 * locale of the interface writes Western digits, so an Arabic-Indic or
 * Persian digit means a figure formatted past the interface's formatter.
 */
export function foreignDigits(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const text = node.textContent ?? "";
      if (/[\u0660-\u0669\u06f0-\u06f9\u0966-\u096f]/u.test(text) && (node.parentElement?.getClientRects().length ?? 0) > 0) {
        found.push(text.trim());
      }
    }
    return found;
  });
}
