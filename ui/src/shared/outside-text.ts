// Texts from the wallet service and the desktop program (announcements,
// activity titles, descriptions and statuses, route states, error texts) are
// shown as they read, never as their embedded direction characters would
// reorder them: a U+202E could make an address or an amount read backwards,
// and a U+200F before "1 000 000" shows it as "000 000 1". The embedding,
// override and isolate controls, the direction marks (U+200E, U+200F,
// U+061C) and the deprecated U+206A–U+206F are removed before display (the
// same characters the Send form refuses in a destination); each such text is
// then shown isolated from what surrounds it (`OutsideText`).
import { textDirection } from "../i18n/text-direction";

const DIRECTION_CHARACTERS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069\u206a-\u206f]/gu;

/** `text` without the direction controls and marks; every other character kept. */
export function withoutBidiControls(text: string): string {
  return text.replace(DIRECTION_CHARACTERS, "");
}

/** The direction a text is shown in once its direction characters are gone: by its first letter, left to right without one. */
export function outsideDirection(shown: string): "ltr" | "rtl" {
  return textDirection(shown) === "rtl" ? "rtl" : "ltr";
}

const LEFT_TO_RIGHT_ISOLATE = "\u2066";
const RIGHT_TO_LEFT_ISOLATE = "\u2067";
const POP_DIRECTIONAL_ISOLATE = "\u2069";

/**
 * An outside text placed inside a sentence of ours (a placeholder's value, a
 * label): without its direction characters and isolated in its own
 * direction, as `OutsideText` shows a whole text. "" stays "".
 */
export function isolatedOutsideText(text: string): string {
  const shown = withoutBidiControls(text);
  if (shown === "") {
    return "";
  }
  const isolate = outsideDirection(shown) === "rtl" ? RIGHT_TO_LEFT_ISOLATE : LEFT_TO_RIGHT_ISOLATE;
  return `${isolate}${shown}${POP_DIRECTIONAL_ISOLATE}`;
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
