import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { amountFieldSats, amountFilter, clampPage, pagingFor, presetRange, shownRows } from "./activity-query";
import type { AnalyticsItem, BucketUnit } from "./analytics";
import { ANALYTICS_ERRORS, bucketAt, chartBars, downloadHistory, groupTransfers, periodKeys } from "./analytics";

describe("activity paging", () => {
  it("10 rows on page 7 ask for service page 2 of 50 and show its items 11 to 20", () => {
    expect(pagingFor(10, 7)).toEqual({ serverPage: 2, serverSize: 50, start: 10 });
    const page = Array.from({ length: 50 }, (_, i) => i + 1);
    expect(shownRows(page, 10, 7)).toEqual([11, 12, 13, 14, 15, 16, 17, 18, 19, 20]);
    expect(pagingFor(10, 6)).toEqual({ serverPage: 2, serverSize: 50, start: 0 });
    expect(pagingFor(25, 3)).toEqual({ serverPage: 3, serverSize: 25, start: 0 });
  });

  it.each([
    [7, 0, 10, 1],
    [7, 61, 10, 7],
    [9, 61, 10, 7],
    [0, 5, 25, 1],
  ] as const)("page %i with %i entries at %i rows is clamped to %i", (page, total, rows, expected) => {
    expect(clampPage(page, total, rows)).toBe(expected);
  });
});

describe("date presets in the local time zone", () => {
  const zone = process.env.TZ;
  beforeEach(() => {
    process.env.TZ = "Europe/Berlin";
  });
  afterEach(() => {
    process.env.TZ = zone;
  });
  // Wednesday 31 March 2027, 10:00 in Berlin (summer time, UTC+2).
  const now = new Date("2027-03-31T08:00:00Z");

  it.each([
    ["today", "2027-03-30T22:00:00.000Z", "2027-03-31T21:59:59.999999Z"],
    ["yesterday", "2027-03-29T22:00:00.000Z", "2027-03-30T21:59:59.999999Z"],
    ["last7Days", "2027-03-24T23:00:00.000Z", "2027-03-31T21:59:59.999999Z"],
    ["lastWeek", "2027-03-21T23:00:00.000Z", "2027-03-28T21:59:59.999999Z"],
    ["lastMonth", "2027-01-31T23:00:00.000Z", "2027-02-28T22:59:59.999999Z"],
    ["thisYear", "2026-12-31T23:00:00.000Z", "2027-12-31T22:59:59.999999Z"],
  ] as const)("%s", (preset, from, to) => {
    expect(presetRange(preset, now)).toEqual({ from, to });
  });

  it("sends only from for a custom range without an end, and nothing for all time", () => {
    expect(presetRange("custom", now, { from: "2027-01-05" })).toEqual({ from: "2027-01-04T23:00:00.000Z" });
    expect(presetRange("allTime", now)).toEqual({});
  });
});

describe("amount fields", () => {
  const sats = (value: bigint) => ({ kind: "sats", sats: value }) as const;
  const refused = (key: string) => ({ kind: "refused", message: { key } }) as const;
  it.each([
    ["", "sats", "en-US", { kind: "empty" }],
    ["  ", "BTC", "de", { kind: "empty" }],
    ["1500", "sats", "en-US", sats(1500n)],
    ["\u0661\u0665\u0660\u0660", "sats", "ar", sats(1500n)],
    ["1.5", "sats", "en-US", refused("satsDigits")],
    ["2,500", "sats", "en-US", refused("satsDigits")],
    ["12345678901234567", "sats", "en-US", refused("amountTooLarge")],
    ["\u202e0051", "sats", "en-US", refused("amountControls")],
    ["1\u06605", "sats", "ar", refused("amountScripts")],
    ["1\u00a0500", "sats", "fr", refused("satsDigits")],
    ["\u0661 \u0665\u0660\u0660", "sats", "ar", refused("satsDigits")],
    ["0.00000001", "BTC", "en-US", sats(1n)],
    [".5", "BTC", "en-US", sats(50_000_000n)],
    ["1.", "BTC", "en-US", sats(100_000_000n)],
    ["007", "BTC", "en-US", sats(700_000_000n)],
    ["123456789012345678901", "BTC", "en-US", sats(12_345_678_901_234_567_890_100_000_000n)],
    [".", "BTC", "en-US", refused("amountPattern")],
    ["abc", "BTC", "en-US", refused("amountPattern")],
    ["0.000000001", "BTC", "en-US", refused("amountPattern")],
    ["1,5", "BTC", "en-US", refused("btcNotation")],
    ["2,500", "BTC", "en-US", refused("btcNotation")],
    // German writes the decimal comma, and "." may group thousands: a text
    // that could be either is refused rather than read as the wrong one.
    ["2,5", "BTC", "de", sats(250_000_000n)],
    ["2.5", "BTC", "de", sats(250_000_000n)],
    ["2.500", "BTC", "de", refused("btcNotation")],
    ["1.234,5", "BTC", "de", refused("btcNotation")],
    ["0,001", "BTC", "de", sats(100_000n)],
    ["٠٫٥", "BTC", "ar", sats(50_000_000n)],
    ["\u202e1.0", "BTC", "en-US", refused("amountControls")],
    ["\u20670,5\u2069", "BTC", "fa", refused("amountControls")],
    // An Arabic-Indic zero between Western digits looks like a dot: 1.5 that would be 105.
    ["1\u06605", "BTC", "en-US", refused("amountScripts")],
    ["0.0\u06605", "BTC", "ar", refused("amountScripts")],
    ["\u06f0\u066b\u0665", "BTC", "fa", refused("amountScripts")],
    ["\u0661 \u0665", "BTC", "ar", refused("btcNotation")],
  ] as const)("%j in %s (%s)", (text, unit, locale, expected) => {
    expect(amountFilter(text, unit, locale)).toEqual(expected);
    expect(amountFieldSats(text, unit, locale)).toBe(expected.kind === "sats" ? expected.sats : undefined);
  });
});

const item = (n: number, fields: Partial<AnalyticsItem> = {}): AnalyticsItem => ({
  id: `id-${String(n)}`,
  status: "completed",
  type: "sent",
  direction: "outgoing",
  transactionType: "private",
  asset: "PRIVATE TRANSFER",
  amountSats: "-1000",
  createdAt: "2027-03-31T00:30:00Z",
  ...fields,
});

describe("analytics download", () => {
  const run = (pages: unknown[]) =>
    downloadHistory((page) => Promise.resolve(pages[page - 1]), new AbortController().signal).then(
      (items) => items.length,
      (error: unknown) => (error as Error).message,
    );
  const full = (from: number, count: number, total: number, page: number) => ({
    items: Array.from({ length: count }, (_, i) => item(from + i)),
    total,
    page,
  });

  it.each([
    ["two pages", [full(0, 100, 150, 1), full(100, 50, 150, 2)], 150],
    ["an empty wallet", [{ items: [], total: 0, page: 1 }], 0],
    ["a repeated id", [full(0, 100, 150, 1), full(99, 50, 150, 2)], ANALYTICS_ERRORS.inconsistent],
    ["a total that changes", [full(0, 100, 150, 1), full(100, 50, 151, 2)], ANALYTICS_ERRORS.changed],
    ["an empty page before the end", [full(0, 100, 150, 1), { items: [], total: 150, page: 2 }], ANALYTICS_ERRORS.incomplete],
    ["the wrong page number", [full(0, 100, 150, 2)], ANALYTICS_ERRORS.invalidPage],
    ["a negative total", [{ items: [], total: -1, page: 1 }], ANALYTICS_ERRORS.invalidPage],
  ] as const)("%s", async (_name, pages, expected) => {
    expect(await run([...pages])).toBe(expected);
  });
});

describe("analytics grouping and periods", () => {
  it("counts a received entry going out as omitted, and sorts sent amounts by kind", () => {
    const { buckets, omitted } = groupTransfers(
      [
        item(1),
        item(2, { transactionType: "external-bitcoin", asset: "REGTEST BTC", amountSats: "-500" }),
        item(3, { type: "received", direction: "incoming", asset: "BTC", amountSats: "700" }),
        item(4, { type: "received", direction: "outgoing" }),
        item(5, { status: "pending" }),
        item(1),
        item(6, { amountSats: "1.5" }),
      ],
      "hour",
    );
    expect(omitted).toBe(2);
    expect([...buckets.values()]).toEqual([{ key: "2027-03-31T00", internal: 1000, external: 500, other: 0, incoming: 700, count: 3 }]);
  });

  it.each([
    ["newest first", [0, 1, 2, 3, 4, 5]],
    ["oldest first", [5, 4, 3, 2, 1, 0]],
    ["out of order", [2, 0, 5, 1, 4, 3]],
  ] as const)("finds every bucket by its key whatever the order of the history: %s", (_name, order) => {
    // Two entries in one hour, across a month end and a year change.
    const times = ["2027-03-01T00:10:00Z", "2027-02-28T23:50:00Z", "2027-02-28T23:10:00Z", "2027-01-01T00:00:00Z", "2026-12-31T23:59:59Z", "2024-02-29T12:00:00Z"];
    const items = order.map((i) => item(i, { createdAt: times[i] }));
    const expected: Record<BucketUnit, Record<string, number>> = {
      hour: { "2027-03-01T00": 1, "2027-02-28T23": 2, "2027-01-01T00": 1, "2026-12-31T23": 1, "2024-02-29T12": 1 },
      day: { "2027-03-01": 1, "2027-02-28": 2, "2027-01-01": 1, "2026-12-31": 1, "2024-02-29": 1 },
      year: { "2027": 4, "2026": 1, "2024": 1 },
    };
    for (const unit of ["hour", "day", "year"] as const) {
      const grouped = groupTransfers(items, unit);
      const counts = Object.fromEntries(grouped.buckets.map((bucket) => [bucket.key, bucket.count]));
      expect(counts).toEqual(expected[unit]);
      for (const key of Object.keys(expected[unit])) {
        expect(bucketAt(grouped, key)?.key).toBe(key);
      }
      expect(bucketAt(grouped, unit === "year" ? "2025" : unit === "day" ? "2027-02-27" : "2027-02-28T22")).toBeUndefined();
      expect(grouped.earliest).toBe(unit === "year" ? "2024" : unit === "day" ? "2024-02-29" : "2024-02-29T12");
    }
  });

  it("the day view at 00:30 UTC shows one bucket; the month view on 31 March starts on the last day of February", () => {
    const now = new Date("2027-03-31T00:30:00Z");
    expect(periodKeys("day", 0, now)).toEqual(["2027-03-31T00"]);
    const month = periodKeys("month", 0, now);
    expect(month[0]).toBe("2027-02-28");
    expect(month.at(-1)).toBe("2027-03-31");
    expect(periodKeys("month", 1, now).at(-1)).toBe("2027-02-27");
  });

  it("year windows stop at the earliest year with data", () => {
    const now = new Date("2027-06-01T00:00:00Z");
    expect(periodKeys("year", 0, now, 2024)).toEqual(["2024", "2025", "2026", "2027"]);
    expect(periodKeys("year", 3, now, 2010)).toEqual(["2010", "2011", "2012", "2013", "2014", "2015", "2016", "2017"]);
  });

  it("places the bars as the chart's geometry says", () => {
    const { max, bars } = chartBars([{ key: "a", internal: 50, external: 25, other: 25, incoming: 50, count: 1 }, { key: "b", internal: 0, external: 0, other: 0, incoming: 0, count: 0 }]);
    expect(max).toBe(100);
    expect(bars[0]?.sent).toEqual({ x: 125 + 420 * 0.12, width: 420 * 0.34, internal: 110, external: 55, other: 55 });
    expect(bars[1]?.received.x).toBeCloseTo(125 + 420 + 420 * 0.54);
  });
});
