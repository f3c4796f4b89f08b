// A service or native text as the user should read it: direction characters
// removed and the text isolated, its own direction taken from its first
// letter and set explicitly (a web view may settle dir="auto" before the text
// is in place). A text without a letter (figures, identifiers) reads left to
// right: in right-to-left surroundings "1 000 000" would otherwise show its
// groups in reverse. The one way such a text reaches the screen.
import { outsideDirection, withoutBidiControls } from "./outside-text";

export function OutsideText({ text }: { readonly text: string }) {
  const shown = withoutBidiControls(text);
  return <bdi dir={outsideDirection(shown)}>{shown}</bdi>;
}
