// The direction of a text from outside, by its first strong letter. Set as an
// explicit dir, since a web view may settle dir="auto" before React has put
// the text in and never look again.
const RIGHT_TO_LEFT_LETTER = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/u;
const LETTER = /\p{L}/u;

/** "rtl" or "ltr" by the first letter, "auto" for a text without one. */
export function textDirection(text: string): "ltr" | "rtl" | "auto" {
  const first = LETTER.exec(text)?.[0];
  if (first === undefined) {
    return "auto";
  }
  return RIGHT_TO_LEFT_LETTER.test(first) ? "rtl" : "ltr";
}
