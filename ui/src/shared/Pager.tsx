// A pager's two buttons, named in the interface's language. They follow the
// page's direction: in Arabic and Persian "previous" stands on the right
// with its arrow pointing right, as the page reads.
//
// A button at its end of the range is marked aria-disabled and ignores a
// press rather than taking the disabled attribute: a disabled button drops
// the keyboard focus to the page's body, so the Enter that reached the last
// page would leave a keyboard or screen-reader user nowhere. The pager's
// owner says the new range in a polite live region.
import { ChevronLeft, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

import { useLocale } from "../i18n";
import { type PagerTexts, pagerTexts } from "./pager-texts";

const PAGER_BUTTON =
  "rounded-lg border border-line bg-surface p-2 hover:bg-surface-raised aria-disabled:cursor-not-allowed aria-disabled:opacity-50 aria-disabled:hover:bg-surface";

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

function PagerButton({ label, unavailable, onPress, children }: {
  readonly label: string;
  readonly unavailable: boolean;
  readonly onPress: () => void;
  readonly children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-disabled={unavailable}
      onClick={() => {
        if (!unavailable) {
          onPress();
        }
      }}
      className={PAGER_BUTTON}
    >
      {children}
    </button>
  );
}

export function Pager({ onPrevious, onNext, previousDisabled, nextDisabled, children, labels }: PagerProps) {
  const { locale } = useLocale();
  const { previous, next } = labels ?? pagerTexts(locale);
  return (
    <div className="flex items-center gap-2">
      <PagerButton label={previous} unavailable={previousDisabled} onPress={onPrevious}>
        <ChevronLeft aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
      </PagerButton>
      {children}
      <PagerButton label={next} unavailable={nextDisabled} onPress={onNext}>
        <ChevronRight aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
      </PagerButton>
    </div>
  );
}
