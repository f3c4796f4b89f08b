// A service text as the user should read it: direction controls removed and
// the text isolated, its own direction taken from its first letter (set
// explicitly, as dir="auto" would, since a web view may settle "auto"
// before the text is in place).
import { textDirection } from "../i18n/text-direction";
import { withoutBidiControls } from "./outside-text";

export function OutsideText({ text }: { readonly text: string }) {
  const shown = withoutBidiControls(text);
  return <bdi dir={textDirection(shown)}>{shown}</bdi>;
}
