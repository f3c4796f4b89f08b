// Texts from the wallet service and the desktop program (announcements,
// activity titles, descriptions and statuses, route states, error texts) are
// shown as they read, never as their embedded direction characters would
// reorder them: a U+202E could make an address or an amount read backwards,
// and a U+200F before "1 000 000" shows it as "000 000 1". The direction
// characters (the same ones the Send form refuses in a destination) are
// removed before display; each such text is then shown isolated from what
// surrounds it (`OutsideText`).
import { ltrIsolate, rtlIsolate, withoutBidiControls } from "../i18n/bidi";
import { textDirection } from "../i18n/text-direction";

export { withoutBidiControls };

/** The direction a text is shown in once its direction characters are gone: by its first letter, left to right without one. */
export function outsideDirection(shown: string): "ltr" | "rtl" {
  return textDirection(shown) === "rtl" ? "rtl" : "ltr";
}

/**
 * An outside text placed inside a sentence of ours (a placeholder's value, a
 * label): without its direction characters and isolated in its own
 * direction, as `OutsideText` shows a whole text. "" stays "".
 */
export function isolatedOutsideText(text: string): string {
  const shown = withoutBidiControls(text);
  return outsideDirection(shown) === "rtl" ? rtlIsolate(shown) : ltrIsolate(shown);
}

/**
 * The text of a failure, whatever was thrown (the desktop program refuses
 * with plain strings, the service client with errors carrying the service's
 * text), without direction characters. The one place a failure's message is
 * read for the screen.
 */
export function failureText(failure: unknown): string {
  // Browsers make DOMException an Error; some test environments do not.
  const text =
    failure instanceof Error || failure instanceof DOMException
      ? failure.message
      : typeof failure === "string"
        ? failure
        : String(failure);
  return withoutBidiControls(text);
}
