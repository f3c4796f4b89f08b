// The page the analytics benchmark traces in Chromium: the volume chart over
// 50,000 entries, regrouped in slices and drawn again for each view the way
// the analytics page does when a download arrives.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

import type { AnalyticsItem, AnalyticsView } from "../../src/activity/analytics";
import { groupTransfersInSlices } from "../../src/activity/analytics";
import { AnalyticsChart } from "../../src/activity/AnalyticsChart";
import { analyticsPeriod, initialSelection, VIEW_UNIT } from "../../src/activity/analytics-period";
import { englishActivity } from "../../src/activity/activity-texts-en";

declare global {
  interface Window {
    redraw(view: AnalyticsView): Promise<number>;
  }
}

const COUNT = 50_000;
const now = Date.now();
const items: AnalyticsItem[] = Array.from({ length: COUNT }, (_, i) => {
  const incoming = i % 3 === 0;
  return {
    id: `item-${String(i)}`,
    status: i % 7 === 0 ? "pending" : "completed",
    type: incoming ? "received" : "sent",
    direction: incoming ? "incoming" : "outgoing",
    transactionType: i % 2 === 0 ? "private" : "external-bitcoin",
    asset: i % 2 === 0 ? "PRIVATE TRANSFER" : "BTC",
    amountSats: String((incoming ? 1 : -1) * (1000 + (i % 100_000))),
    createdAt: new Date(now - i * 1_800_000).toISOString(),
  };
});

const host = document.createElement("div");
document.body.append(host);
const root = createRoot(host);

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

window.redraw = async (view) => {
  const t0 = performance.now();
  const grouped = await groupTransfersInSlices(items, VIEW_UNIT[view], new AbortController().signal, nextTask);
  const period = analyticsPeriod(grouped, view, 0, new Date(), false);
  flushSync(() => {
    root.render(
      <AnalyticsChart
        buckets={period.buckets}
        view={view}
        selected={initialSelection(period.buckets)}
        onSelect={() => undefined}
        locale="en-US"
        direction="ltr"
        t={(key) => englishActivity[key]}
      />,
    );
  });
  return performance.now() - t0;
};
