// The downloaded history grouped for a view, worked out in slices so the
// page stays responsive; the last grouping of the same view stays shown
// while a newer download is grouped.
import { useEffect, useState } from "react";

import { pageTimers } from "../shared/timers";
import type { AnalyticsItem, AnalyticsView, GroupedTransfers } from "./analytics";
import { groupTransfersInSlices } from "./analytics";
import { VIEW_UNIT } from "./analytics-period";

export type Grouping = { readonly grouped: GroupedTransfers } | { readonly error: unknown };

interface Settled {
  readonly view: AnalyticsView;
  readonly grouping: Grouping;
}

/** Lets the page paint and take input between slices. */
const nextTask = () => new Promise<void>((resolve) => pageTimers.setTimeout(resolve, 0));

/** The grouping of `items` for `view`; undefined until one for this view is ready. */
export function useGrouping(items: readonly AnalyticsItem[] | undefined, view: AnalyticsView): Grouping | undefined {
  const [settled, setSettled] = useState<Settled | undefined>(undefined);
  useEffect(() => {
    if (items === undefined) {
      return undefined;
    }
    const controller = new AbortController();
    groupTransfersInSlices(items, VIEW_UNIT[view], controller.signal, nextTask).then(
      (grouped) => {
        if (!controller.signal.aborted) {
          setSettled({ view, grouping: { grouped } });
        }
      },
      (error: unknown) => {
        if (!controller.signal.aborted) {
          setSettled({ view, grouping: { error } });
        }
      },
    );
    return () => controller.abort();
  }, [items, view]);
  return settled?.view === view ? settled.grouping : undefined;
}
