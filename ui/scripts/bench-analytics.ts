// Prints how long analytics takes to bucket 50,000 generated activity
// entries for each period unit (the page re-reads up to that many every
// 30 s while analytics is open). Goal: under 100 ms each. Then, in Debian's
// Chromium, it traces the chart being regrouped and drawn again over those
// entries for each view and prints the longest task of the page's main
// thread. Goal: no task over 200 ms, so the page stays responsive.
//
//   npx tsx scripts/bench-analytics.ts
import { join } from "node:path";
import { performance } from "node:perf_hooks";

import { build } from "esbuild";
import { chromium } from "playwright-core";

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
    chartBars(grouped.buckets.slice(-31));
    times.push(performance.now() - t0);
    buckets = grouped.buckets.length;
  }
  times.sort((a, b) => a - b);
  console.log(
    `${unit.padEnd(4)}  ${String(COUNT)} items -> ${String(buckets)} buckets: median ${(times[Math.floor(RUNS / 2)] ?? 0).toFixed(1)} ms, worst ${(times.at(-1) ?? 0).toFixed(1)} ms (goal < 100 ms)`,
  );
}

const LONG_TASK_MS = 200;

interface TraceEvent {
  readonly name: string;
  readonly ph: string;
  readonly dur?: number;
  readonly pid: number;
  readonly tid: number;
  readonly args?: { readonly name?: string };
}

/** The longest task (in ms) of the renderer's main thread in a Chromium trace. */
function longestMainThreadTask(trace: { traceEvents: readonly TraceEvent[] }): number {
  const main = trace.traceEvents.find((event) => event.name === "thread_name" && event.args?.name === "CrRendererMain");
  const tasks = trace.traceEvents.filter(
    (event) => event.name === "RunTask" && event.ph === "X" && (main === undefined || (event.pid === main.pid && event.tid === main.tid)),
  );
  return Math.max(0, ...tasks.map((event) => (event.dur ?? 0) / 1000));
}

const bundle = await build({
  entryPoints: [join(import.meta.dirname, "bench", "analytics-redraw-page.tsx")],
  bundle: true,
  write: false,
  format: "iife",
  jsx: "automatic",
  minify: true,
  define: { "process.env.NODE_ENV": '"production"' },
  logLevel: "error",
});
// Debian's Chromium; no browser is downloaded and it makes no traffic of its own.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--disable-background-networking"],
});
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><html><body></body></html>");
  await page.addScriptTag({ content: bundle.outputFiles[0]?.text ?? "" });
  await page.evaluate(() => window.redraw("month"));
  await browser.startTracing(page, { categories: ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline"] });
  const redraws: string[] = [];
  for (const view of ["day", "month", "year", "month"] as const) {
    const ms = await page.evaluate((v) => window.redraw(v), view);
    redraws.push(`${view} ${ms.toFixed(1)} ms`);
  }
  const trace = JSON.parse((await browser.stopTracing()).toString("utf8")) as { traceEvents: TraceEvent[] };
  const longest = longestMainThreadTask(trace);
  console.log(`chart redraw in Chromium over ${String(COUNT)} items: ${redraws.join(", ")}`);
  console.log(`longest main-thread task while redrawing: ${longest.toFixed(1)} ms (goal < ${String(LONG_TASK_MS)} ms)`);
} finally {
  await browser.close();
}
