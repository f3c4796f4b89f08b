// Activity analytics: the whole history downloaded page by page with strict
// consistency checks, then completed transfers summed into UTC periods.
import { z } from "zod";

import type { PeriodUnit } from "./utc-periods";
import { periodKey, periodOfKey, periodOfText } from "./utc-periods";

export const ANALYTICS_PAGE_SIZE = 100;
export const ANALYTICS_PAGE_LIMIT = 500;

export const ANALYTICS_ERRORS = {
  invalidPage: "Invalid activity page",
  changed: "Activity changed during pagination",
  inconsistent: "Inconsistent activity history",
  incomplete: "Incomplete activity history",
  tooMany: "Activity exceeds local analytics limit",
  cancelled: "Request cancelled",
  unsafe: "Unsafe satoshi total",
} as const;

export const analyticsItemSchema = z
  .object({
    id: z.string(),
    status: z.string().optional(),
    type: z.string().optional(),
    direction: z.string().optional(),
    transactionType: z.string().optional(),
    asset: z.string().optional(),
    amountSats: z.string().nullable().optional(),
    createdAt: z.string().optional(),
  })
  .passthrough();
export type AnalyticsItem = z.infer<typeof analyticsItemSchema>;

const pageSchema = z.object({
  items: z.array(analyticsItemSchema),
  total: z.number().int().nonnegative().max(Number.MAX_SAFE_INTEGER),
  page: z.number(),
});

export type PageFetcher = (page: number, signal: AbortSignal) => Promise<unknown>;

/** Every entry of the history, newest first; fails rather than return a partial or inconsistent one. */
export async function downloadHistory(fetchPage: PageFetcher, signal: AbortSignal): Promise<AnalyticsItem[]> {
  const items: AnalyticsItem[] = [];
  const seen = new Set<string>();
  let total: number | undefined;
  for (let page = 1; page <= ANALYTICS_PAGE_LIMIT; page += 1) {
    if (signal.aborted) {
      throw new Error(ANALYTICS_ERRORS.cancelled);
    }
    const parsed = pageSchema.safeParse(await fetchPage(page, signal));
    if (!parsed.success || parsed.data.page !== page) {
      throw new Error(ANALYTICS_ERRORS.invalidPage);
    }
    const answer = parsed.data;
    if (total !== undefined && answer.total !== total) {
      throw new Error(ANALYTICS_ERRORS.changed);
    }
    total = answer.total;
    // A wallet without entries is simply empty.
    if (total === 0 && answer.items.length === 0) {
      return items;
    }
    if (answer.items.length === 0) {
      throw new Error(ANALYTICS_ERRORS.incomplete);
    }
    for (const item of answer.items) {
      if (seen.has(item.id)) {
        throw new Error(ANALYTICS_ERRORS.inconsistent);
      }
      seen.add(item.id);
      items.push(item);
    }
    if (items.length > total) {
      throw new Error(ANALYTICS_ERRORS.incomplete);
    }
    if (items.length === total) {
      return items;
    }
  }
  throw new Error(ANALYTICS_ERRORS.tooMany);
}

export type BucketUnit = PeriodUnit;

export interface Bucket {
  readonly key: string;
  internal: number;
  external: number;
  other: number;
  incoming: number;
  count: number;
}

const BTC_ASSETS = new Set(["BTC", "MAINNET BTC", "REGTEST BTC", "SIGNET BTC", "TESTNET BTC"]);
const PRIVATE_ASSET = "PRIVATE TRANSFER";

/** Whether an entry's asset (in any case) is one the chart counts. */
function countedAsset(asset: string | undefined, transactionType: string | undefined): boolean {
  const text = asset ?? "";
  // The service writes assets in upper case; only other texts need a copy in upper case.
  if (BTC_ASSETS.has(text)) {
    return true;
  }
  if (text === PRIVATE_ASSET) {
    return transactionType === "private";
  }
  const upper = text.toUpperCase();
  return BTC_ASSETS.has(upper) || (upper === PRIVATE_ASSET && transactionType === "private");
}

const MAX_SATS_DIGITS = 30;
/** Up to 15 decimal digits always fit a safe integer exactly. */
const EXACT_DIGITS = 15;

/** The absolute amount as a safe integer; undefined for a non-integer text or one beyond the safe range. */
function satsMagnitude(text: string | null | undefined): number | undefined {
  if (typeof text !== "string") {
    return undefined;
  }
  const from = text.charCodeAt(0) === 45 /* - */ ? 1 : 0;
  const digits = text.length - from;
  if (digits < 1 || digits > MAX_SATS_DIGITS) {
    return undefined;
  }
  let value = 0;
  for (let i = from; i < text.length; i += 1) {
    const digit = text.charCodeAt(i) - 48;
    if (digit < 0 || digit > 9) {
      return undefined;
    }
    value = value * 10 + digit;
  }
  if (digits <= EXACT_DIGITS) {
    return value;
  }
  const exact = BigInt(text.slice(from));
  return exact > BigInt(Number.MAX_SAFE_INTEGER) ? undefined : Number(exact);
}

function safeAdd(a: number, b: number): number {
  const sum = a + b;
  if (!Number.isSafeInteger(sum)) {
    throw new Error(ANALYTICS_ERRORS.unsafe);
  }
  return sum;
}

/**
 * Where each period's bucket is. A history arrives in time order, so while
 * the periods only fall (or only rise) a period other than the last one is
 * a new bucket and the list is sorted for a binary search; only a history
 * out of order needs a map, built when the order first breaks.
 */
interface PeriodIndex {
  /** Each bucket's period, in the order of the buckets. */
  readonly periods: number[];
  /** -1 while the periods fall, 1 while they rise, 0 before a second one. */
  direction: number;
  /** Every bucket by period, once the order broke. */
  byPeriod: Map<number, Bucket> | undefined;
}

/** The bucket of a period other than the last one summed into, noting whether the order still holds. */
function findBucket(index: PeriodIndex, buckets: readonly Bucket[], period: number): Bucket | undefined {
  const { periods } = index;
  if (index.byPeriod === undefined && periods.length > 0) {
    const step = Math.sign(period - (periods[periods.length - 1] ?? period));
    if (index.direction === 0 || step === index.direction) {
      index.direction = step;
      return undefined;
    }
    index.byPeriod = new Map(periods.map((known, i) => [known, buckets[i] as Bucket]));
  }
  return index.byPeriod?.get(period);
}

function addBucket(index: PeriodIndex, buckets: Bucket[], period: number, bucket: Bucket): void {
  index.periods.push(period);
  buckets.push(bucket);
  index.byPeriod?.set(period, bucket);
}

/** The bucket of a period once grouping is done. */
function bucketOfPeriod(index: Readonly<PeriodIndex>, buckets: readonly Bucket[], period: number): Bucket | undefined {
  if (index.byPeriod !== undefined) {
    return index.byPeriod.get(period);
  }
  const { periods } = index;
  const rising = index.direction >= 0;
  let low = 0;
  let high = periods.length - 1;
  while (low <= high) {
    const middle = (low + high) >>> 1;
    const known = periods[middle] ?? period;
    if (known === period) {
      return buckets[middle];
    }
    if (known < period === rising) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return undefined;
}

export interface GroupedTransfers {
  readonly unit: BucketUnit;
  /** The buckets in the order their first entry came; `bucketAt` finds one by its key. */
  readonly buckets: readonly Bucket[];
  /** Where `bucketAt` looks. */
  readonly index: Readonly<PeriodIndex>;
  readonly omitted: number;
  /** The earliest bucket's key, undefined without buckets. */
  readonly earliest: string | undefined;
}

interface Grouping {
  readonly unit: BucketUnit;
  readonly buckets: Bucket[];
  readonly index: PeriodIndex;
  readonly seen: Set<string>;
  omitted: number;
  earliest: number;
  /** The last period summed into and its bucket: neighbours in a history mostly share one. */
  lastPeriod: number;
  lastBucket: Bucket | undefined;
}

const startGrouping = (unit: BucketUnit): Grouping => ({
  unit,
  buckets: [],
  index: { periods: [], direction: 0, byPeriod: undefined },
  seen: new Set(),
  omitted: 0,
  earliest: Number.POSITIVE_INFINITY,
  lastPeriod: Number.NaN,
  lastBucket: undefined,
});

/** Sums `items[from, to)` into `into`. */
function addTransfers(items: readonly AnalyticsItem[], from: number, to: number, into: Grouping): void {
  const { buckets, index, seen, unit } = into;
  for (let i = from; i < to; i += 1) {
    const item = items[i];
    if (
      item === undefined ||
      (item.status !== "completed" && item.status !== "confirmed") ||
      (item.type !== "sent" && item.type !== "received")
    ) {
      continue;
    }
    if (seen.has(item.id)) {
      continue;
    }
    seen.add(item.id);
    const magnitude = satsMagnitude(item.amountSats);
    const period = periodOfText(item.createdAt, unit);
    const directionFits =
      (item.type === "sent" && item.direction === "outgoing") || (item.type === "received" && item.direction === "incoming");
    if (
      !countedAsset(item.asset, item.transactionType) ||
      magnitude === undefined ||
      period === undefined ||
      magnitude === 0 ||
      !directionFits
    ) {
      into.omitted += 1;
      continue;
    }
    let bucket = into.lastBucket;
    if (bucket === undefined || period !== into.lastPeriod) {
      bucket = findBucket(index, buckets, period);
      if (bucket === undefined) {
        bucket = { key: periodKey(period, unit), internal: 0, external: 0, other: 0, incoming: 0, count: 0 };
        addBucket(index, buckets, period, bucket);
        if (period < into.earliest) {
          into.earliest = period;
        }
      }
      into.lastPeriod = period;
      into.lastBucket = bucket;
    }
    if (item.direction === "incoming") {
      bucket.incoming = safeAdd(bucket.incoming, magnitude);
    } else if (item.transactionType === "private") {
      bucket.internal = safeAdd(bucket.internal, magnitude);
    } else if (item.transactionType === "external-bitcoin") {
      bucket.external = safeAdd(bucket.external, magnitude);
    } else {
      bucket.other = safeAdd(bucket.other, magnitude);
    }
    bucket.count += 1;
  }
}

const finishGrouping = (into: Grouping): GroupedTransfers => ({
  unit: into.unit,
  buckets: into.buckets,
  index: into.index,
  omitted: into.omitted,
  earliest: into.buckets.length === 0 ? undefined : periodKey(into.earliest, into.unit),
});

/** Completed and confirmed transfers summed by UTC period; entries without usable data are counted as omitted. */
export function groupTransfers(items: readonly AnalyticsItem[], unit: BucketUnit): GroupedTransfers {
  const into = startGrouping(unit);
  addTransfers(items, 0, items.length, into);
  return finishGrouping(into);
}

/** The bucket of a period key of the grouping's unit, if any entry fell in it. */
export function bucketAt(grouped: GroupedTransfers, key: string): Bucket | undefined {
  const period = periodOfKey(key, grouped.unit);
  return period === undefined ? undefined : bucketOfPeriod(grouped.index, grouped.buckets, period);
}

export const GROUPING_SLICE = 5000;

/**
 * The same grouping, `GROUPING_SLICE` entries at a time with `pause()`
 * awaited between slices, so a long history never holds the page for one
 * long task. Fails with "Request cancelled" once `signal` is aborted.
 */
export async function groupTransfersInSlices(
  items: readonly AnalyticsItem[],
  unit: BucketUnit,
  signal: AbortSignal,
  pause: () => Promise<void>,
): Promise<GroupedTransfers> {
  const into = startGrouping(unit);
  for (let from = 0; from < items.length; from += GROUPING_SLICE) {
    if (from > 0) {
      await pause();
    }
    if (signal.aborted) {
      throw new Error(ANALYTICS_ERRORS.cancelled);
    }
    addTransfers(items, from, Math.min(items.length, from + GROUPING_SLICE), into);
  }
  return finishGrouping(into);
}

export type AnalyticsView = "day" | "month" | "year";

const pad = (n: number, width = 2) => String(n).padStart(width, "0");
const dayKey = (date: Date) => `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
const daysIn = (year: number, month: number) => new Date(Date.UTC(year, month + 1, 0)).getUTCDate();

/** The bucket keys of a view's period, `offset` periods back from `now`, in UTC. */
export function periodKeys(view: AnalyticsView, offset: number, now: Date, earliestYear?: number): string[] {
  if (view === "day") {
    const day = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() - offset));
    const last = offset === 0 ? now.getUTCHours() : 23;
    return Array.from({ length: last + 1 }, (_, hour) => `${dayKey(day)}T${pad(hour)}`);
  }
  if (view === "month") {
    const y = now.getUTCFullYear();
    const m = now.getUTCMonth();
    const d = now.getUTCDate();
    const anchor = (monthsBack: number) => {
      const month = m - monthsBack;
      const year = y + Math.floor(month / 12);
      const inYear = ((month % 12) + 12) % 12;
      return new Date(Date.UTC(year, inYear, Math.min(d, daysIn(year, inYear))));
    };
    const first = anchor(offset + 1);
    const end = offset === 0 ? new Date(Date.UTC(y, m, d)) : new Date(anchor(offset).getTime() - 86_400_000);
    const keys: string[] = [];
    for (let t = first.getTime(); t <= end.getTime(); t += 86_400_000) {
      keys.push(dayKey(new Date(t)));
    }
    return keys;
  }
  // Ten-year windows, never before the earliest year with data: the offset stops at the window that reaches it.
  const current = now.getUTCFullYear();
  const earliest = earliestYear ?? current - 9;
  const reachable = Math.max(0, Math.floor((current - earliest) / 10));
  const lastYear = current - Math.min(offset, reachable) * 10;
  const firstYear = Math.max(lastYear - 9, Math.min(earliest, lastYear));
  return Array.from({ length: lastYear - firstYear + 1 }, (_, i) => pad(firstYear + i, 4));
}

export const CHART = { width: 990, height: 288, left: 125, plotWidth: 840, base: 240, plotHeight: 220 } as const;

export interface BarGeometry {
  readonly key: string;
  readonly sent: { readonly x: number; readonly width: number; readonly internal: number; readonly external: number; readonly other: number };
  readonly received: { readonly x: number; readonly width: number; readonly height: number };
}

/** Where each bucket's bars go: sent (stacked) at 12 % of the slot, received at 54 %, each 34 % wide. */
export function chartBars(buckets: readonly Bucket[]): { max: number; bars: BarGeometry[] } {
  const max = Math.max(1, ...buckets.map((b) => b.internal + b.external + b.other), ...buckets.map((b) => b.incoming));
  const slot = CHART.plotWidth / Math.max(1, buckets.length);
  const scale = (sats: number) => (sats / max) * CHART.plotHeight;
  return {
    max,
    bars: buckets.map((bucket, i) => ({
      key: bucket.key,
      sent: {
        x: CHART.left + i * slot + slot * 0.12,
        width: slot * 0.34,
        internal: scale(bucket.internal),
        external: scale(bucket.external),
        other: scale(bucket.other),
      },
      received: { x: CHART.left + i * slot + slot * 0.54, width: slot * 0.34, height: scale(bucket.incoming) },
    })),
  };
}
