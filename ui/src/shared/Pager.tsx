// A pager's two buttons, named in the interface's language. They follow the
// page's direction: in Arabic and Persian "previous" stands on the right
// with its arrow pointing right, as the page reads.
import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

import { useLocale } from "../i18n";
import { type PagerTexts, pagerTexts } from "./pager-texts";

const PAGER_BUTTON = "rounded-lg border border-line bg-surface p-2 hover:bg-surface-raised disabled:cursor-not-allowed disabled:opacity-50";

export interface PagerProps {
  readonly onPrevious: () => void;
  readonly onNext: () => void;
  readonly previousDisabled: boolean;
  readonly nextDisabled: boolean;
  /** Between the buttons: where the pages stand, if the pager says it. */
  readonly children?: ReactNode;
  /** The buttons' names where they move through something other than pages. */
  readonly labels?: PagerTexts;
}

export function Pager({ onPrevious, onNext, previousDisabled, nextDisabled, children, labels }: PagerProps) {
  const { locale } = useLocale();
  const { previous, next } = labels ?? pagerTexts(locale);
  return (
    <div className="flex items-center gap-2">
      <button type="button" aria-label={previous} disabled={previousDisabled} onClick={onPrevious} className={PAGER_BUTTON}>
        <ChevronLeft aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
      </button>
      {children}
      <button type="button" aria-label={next} disabled={nextDisabled} onClick={onNext} className={PAGER_BUTTON}>
        <ChevronRight aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
      </button>
    </div>
  );
}
