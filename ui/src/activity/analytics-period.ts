// One analytics view: the period's buckets from the grouped history, whether
// earlier and later periods exist, and how bucket times are written (UTC).
import type { Direction } from "../i18n";
import { leftFromStart } from "../i18n/bidi";
import { dateTimeFormat } from "../i18n/numbers";
import type { AnalyticsItem, AnalyticsView, Bucket, BucketUnit, GroupedTransfers } from "./analytics";
import { bucketAt, groupTransfers, periodKeys } from "./analytics";

export const VIEW_UNIT: Readonly<Record<AnalyticsView, BucketUnit>> = { day: "hour", month: "day", year: "year" };

export interface AnalyticsPeriod {
  readonly buckets: readonly Bucket[];
  readonly omitted: number;
  readonly canEarlier: boolean;
  readonly canLater: boolean;
  /** The offset actually shown: the year view stops at the window that reaches the earliest data. */
  readonly offset: number;
}

const emptyBucket = (key: string): Bucket => ({ key, internal: 0, external: 0, other: 0, incoming: 0, count: 0 });

/** The grouped history of one unit: its buckets by key and the number of entries left out. */
export type Grouped = GroupedTransfers;

export function groupFor(items: readonly AnalyticsItem[], view: AnalyticsView): Grouped {
  return groupTransfers(items, VIEW_UNIT[view]);
}

export function analyticsPeriod(grouped: Grouped, view: AnalyticsView, offset: number, now: Date, failed: boolean): AnalyticsPeriod {
  const { earliest } = grouped;
  const earliestYear = earliest === undefined ? undefined : Number(earliest.slice(0, 4));
  const keys = periodKeys(view, offset, now, earliestYear);
  const shownOffset =
    view === "year" && earliestYear !== undefined
      ? Math.min(offset, Math.max(0, Math.floor((now.getUTCFullYear() - earliestYear) / 10)))
      : offset;
  const first = keys[0];
  return {
    buckets: keys.map((key) => bucketAt(grouped, key) ?? emptyBucket(key)),
    omitted: grouped.omitted,
    canEarlier: !failed && earliest !== undefined && first !== undefined && earliest < first,
    canLater: shownOffset > 0,
    offset: shownOffset,
  };
}

/** The first bucket with transfers, else the last. */
export function initialSelection(buckets: readonly Bucket[]): number {
  const index = buckets.findIndex((bucket) => bucket.count > 0);
  return index >= 0 ? index : Math.max(0, buckets.length - 1);
}

function keyDate(key: string): Date {
  const [date = "", hour = "00"] = key.split("T");
  const [year = 1970, month = 1, day = 1] = date.split("-").map(Number);
  return new Date(Date.UTC(year, month - 1, day, Number(hour)));
}

/** A bucket's time under the chart (short) or in the selection panel (long), in UTC. */
export function bucketLabel(key: string, view: AnalyticsView, locale: string, long: boolean): string {
  if (view === "year") {
    return key.slice(0, 4);
  }
  const options: Intl.DateTimeFormatOptions =
    view === "day"
      ? { hour: "2-digit", minute: "2-digit", hourCycle: "h23", ...(long ? { day: "numeric", month: "short", year: "numeric" } : {}) }
      : { day: "numeric", month: "short", ...(long ? { year: "numeric" } : {}) };
  return dateTimeFormat(locale, { ...options, timeZone: "UTC" }).format(keyDate(key));
}

/** The period's first and last bucket as UTC dates, joined when they differ. */
export function periodLabel(buckets: readonly Bucket[], view: AnalyticsView, locale: string): string {
  const first = buckets[0];
  const last = buckets[buckets.length - 1];
  if (first === undefined || last === undefined) {
    return "";
  }
  const format = (key: string) =>
    view === "year"
      ? key.slice(0, 4)
      : dateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(keyDate(key));
  const a = format(first.key);
  const b = format(last.key);
  return a === b ? a : `${a} – ${b}`;
}

export interface Totals {
  readonly internal: number;
  readonly external: number;
  readonly other: number;
  readonly sent: number;
  readonly incoming: number;
  readonly count: number;
}

export function periodTotals(buckets: readonly Bucket[]): Totals {
  let internal = 0;
  let external = 0;
  let other = 0;
  let incoming = 0;
  let count = 0;
  for (const bucket of buckets) {
    internal += bucket.internal;
    external += bucket.external;
    other += bucket.other;
    incoming += bucket.incoming;
    count += bucket.count;
  }
  return { internal, external, other, sent: internal + external + other, incoming, count };
}

/** The width of the distribution bar's drawing. */
export const DISTRIBUTION_WIDTH = 1000;

export type SentCategory = "internal" | "external" | "other";

export interface DistributionSegment {
  readonly category: SentCategory;
  readonly x: number;
  readonly width: number;
}

/**
 * The distribution bar's three shares of what was sent, internal first from
 * the start of the line: on the left in a left-to-right page, on the right in
 * a right-to-left one, where the legend below starts too.
 */
export function distributionBar(totals: Totals, direction: Direction): readonly DistributionSegment[] {
  const categories: readonly SentCategory[] = ["internal", "external", "other"];
  let start = 0;
  return categories.map((category) => {
    const width = totals.sent > 0 ? (totals[category] / totals.sent) * DISTRIBUTION_WIDTH : 0;
    const segment = { category, x: leftFromStart(start, width, DISTRIBUTION_WIDTH, direction), width };
    start += width;
    return segment;
  });
}
