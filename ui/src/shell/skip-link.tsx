// The first stop of every page in the main layout: past the sidebar's links
// straight to the page. Hidden until it has the keyboard focus.
import { useLocale } from "../i18n";
import { shellTexts } from "./shell-texts";

export const MAIN_CONTENT_ID = "main-content";

export function SkipLink() {
  const { locale } = useLocale();
  return (
    <a
      href={`#${MAIN_CONTENT_ID}`}
      className="sr-only rounded-lg bg-surface px-4 py-2 text-fg shadow-xl ring-2 ring-focus focus:not-sr-only focus:fixed focus:start-3 focus:top-3 focus:z-[100]"
      onClick={(event) => {
        // The router keeps the path; only the focus moves.
        event.preventDefault();
        document.getElementById(MAIN_CONTENT_ID)?.focus();
      }}
    >
      {shellTexts(locale).skipToContent}
    </a>
  );
}
