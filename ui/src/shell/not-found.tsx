// The page for a path no route matches. Its card is fixed English; below it a
// way back to the Overview, in the interface's language, which is also where
// the keyboard goes on from "Skip to content" (a page with nothing to focus
// would send the next Tab back to the skip link).
import { CircleAlert } from "lucide-react";
import { Link } from "wouter";

import { useLocale } from "../i18n";
import { shellTexts } from "./shell-texts";
import { ENGLISH_MARKS } from "../i18n/EnglishText";

export function NotFound() {
  const { locale } = useLocale();
  return (
    <div className="flex min-h-[60vh] w-full flex-col items-center justify-center gap-4">
      <div {...ENGLISH_MARKS} className="kel-card w-full max-w-md rounded-xl border p-6">
        <div className="mb-4 flex items-center gap-2">
          <CircleAlert className="h-8 w-8 text-danger" aria-hidden="true" />
          <h1 className="text-2xl font-bold">404 Page Not Found</h1>
        </div>
        <p className="kel-muted text-sm">Did you forget to add the page to the router?</p>
      </div>
      <Link href="/" className="text-sm text-accent underline">
        {shellTexts(locale).backToOverview}
      </Link>
    </div>
  );
}
