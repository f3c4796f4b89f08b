// Prints how long analytics takes to bucket 50,000 generated activity
// entries for each period unit (the page re-reads up to that many every
// 30 s while analytics is open). Goal: under 100 ms each.
//
//   npx tsx scripts/bench-analytics.ts
import { performance } from "node:perf_hooks";

import type { AnalyticsItem } from "../src/activity/analytics";
import { chartBars, groupTransfers } from "../src/activity/analytics";

const COUNT = 50_000;
const RUNS = 5;
const start = Date.parse("2020-01-01T00:00:00Z");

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
    createdAt: new Date(start + i * 3_600_000).toISOString(),
  };
});

for (const unit of ["hour", "day", "year"] as const) {
  const times: number[] = [];
  let buckets = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const t0 = performance.now();
    const grouped = groupTransfers(items, unit);
    chartBars([...grouped.buckets.values()].slice(-31));
    times.push(performance.now() - t0);
    buckets = grouped.buckets.size;
  }
  times.sort((a, b) => a - b);
  console.log(
    `${unit.padEnd(4)}  ${String(COUNT)} items -> ${String(buckets)} buckets: median ${(times[Math.floor(RUNS / 2)] ?? 0).toFixed(1)} ms, worst ${(times.at(-1) ?? 0).toFixed(1)} ms (goal < 100 ms)`,
  );
}
