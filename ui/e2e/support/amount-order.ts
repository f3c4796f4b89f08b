// Whether the formatted amounts on a page read in their own order: a figure
// with its currency ("97,500.00 US$", "$1.00", "0.0250 BTC") is one
// left-to-right unit, so each of its characters stands to the right of the
// one before it on screen. In right-to-left text an amount that is not
// isolated comes apart ("$US 97,500.00"); this finds every such amount.
import type { Page } from "playwright-core";

/** One line per amount shown out of order, naming the text it sits in. */
export function amountsOutOfOrder(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const SIGN = String.raw`(?:[A-Z]{1,3}\$|[$€£¥₹₩]|BTC)`;
    const FIGURE = String.raw`[-+]?\d[\d.,]*\d`;
    const AMOUNT = new RegExp(String.raw`${SIGN}[\u00a0\u202f ]?${FIGURE}|${FIGURE}[\u00a0\u202f ]?${SIGN}`, "gu");
    const found: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const text = node.textContent ?? "";
      const parent = node.parentElement;
      if (parent === null || parent.closest("svg, [aria-hidden=true], input, textarea") !== null || parent.getClientRects().length === 0) {
        continue;
      }
      for (const match of text.matchAll(AMOUNT)) {
        const start = match.index;
        let previous: DOMRect | undefined;
        for (let i = start; i < start + match[0].length; i += 1) {
          if (/\s/u.test(text[i] ?? "")) {
            continue;
          }
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const rect = range.getBoundingClientRect();
          if (rect.width === 0) {
            continue;
          }
          // A figure broken over two lines is not judged across the break.
          if (previous !== undefined && Math.abs(rect.top - previous.top) < rect.height / 2 && rect.left < previous.left) {
            found.push(`"${match[0]}" in "${text.trim()}"`);
            break;
          }
          previous = rect;
        }
      }
    }
    return found;
  });
}
