// Texts from the wallet service (announcements, activity titles and
// descriptions, route states, error texts) are shown as they read, never as
// their embedded direction controls would reorder them: a U+202E could make
// an address or an amount read backwards. The embedding, override and
// isolate controls are removed before display; each such text is then shown
// isolated from what surrounds it (`OutsideText`).
const BIDI_CONTROLS = /[\u202a-\u202e\u2066-\u2069]/gu;

/** `text` without the controls U+202A–U+202E and U+2066–U+2069; every other character kept. */
export function withoutBidiControls(text: string): string {
  return text.replace(BIDI_CONTROLS, "");
}
