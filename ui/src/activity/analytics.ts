// Activity analytics: the whole history downloaded page by page with strict
// consistency checks, then completed transfers summed into UTC periods.
import { z } from "zod";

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

export type BucketUnit = "hour" | "day" | "year";

export interface Bucket {
  readonly key: string;
  internal: number;
  external: number;
  other: number;
  incoming: number;
  count: number;
}

const KEY_LENGTH: Readonly<Record<BucketUnit, number>> = { hour: 13, day: 10, year: 4 };
const BTC_ASSETS = new Set(["BTC", "MAINNET BTC", "REGTEST BTC", "SIGNET BTC", "TESTNET BTC"]);

const CANONICAL_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d{1,9})?Z$/;
const SATS_TEXT = /^-?\d{1,30}$/;

/** The UTC key of a time text; the service's canonical form is cut directly, anything else parsed. */
function utcKey(text: string | undefined, length: number): string | undefined {
  if (text === undefined) {
    return undefined;
  }
  if (CANONICAL_UTC.test(text) && !Number.isNaN(Date.parse(text))) {
    return text.slice(0, length);
  }
  const time = Date.parse(text);
  return Number.isNaN(time) ? undefined : new Date(time).toISOString().slice(0, length);
}

/** The absolute amount as a safe integer; undefined for a non-integer text or one beyond the safe range. */
function satsMagnitude(text: string | null | undefined): number | undefined {
  if (typeof text !== "string" || !SATS_TEXT.test(text)) {
    return undefined;
  }
  const digits = text.startsWith("-") ? text.slice(1) : text;
  if (digits.length <= 15) {
    return Number(digits);
  }
  const value = BigInt(digits);
  return value > BigInt(Number.MAX_SAFE_INTEGER) ? undefined : Number(value);
}

function safeAdd(a: number, b: number): number {
  const sum = a + b;
  if (!Number.isSafeInteger(sum)) {
    throw new Error(ANALYTICS_ERRORS.unsafe);
  }
  return sum;
}

export interface GroupedTransfers {
  readonly buckets: Map<string, Bucket>;
  readonly omitted: number;
}

/** Sums `items[from, to)` into `into`, which carries the buckets, the ids seen and the omitted count. */
function addTransfers(
  items: readonly AnalyticsItem[],
  from: number,
  to: number,
  unit: BucketUnit,
  into: { buckets: Map<string, Bucket>; seen: Set<string>; omitted: number },
): void {
  const { buckets, seen } = into;
  for (let i = from; i < to; i += 1) {
    const item = items[i];
    if (
      item === undefined ||
      (item.status !== "completed" && item.status !== "confirmed") ||
      (item.type !== "sent" && item.type !== "received") ||
      seen.has(item.id)
    ) {
      continue;
    }
    seen.add(item.id);
    const asset = (item.asset ?? "").toUpperCase();
    const magnitude = satsMagnitude(item.amountSats);
    const key = utcKey(item.createdAt, KEY_LENGTH[unit]);
    const directionFits =
      (item.type === "sent" && item.direction === "outgoing") || (item.type === "received" && item.direction === "incoming");
    if (
      (!BTC_ASSETS.has(asset) && !(asset === "PRIVATE TRANSFER" && item.transactionType === "private")) ||
      magnitude === undefined ||
      key === undefined ||
      magnitude === 0 ||
      !directionFits
    ) {
      into.omitted += 1;
      continue;
    }
    const bucket = buckets.get(key) ?? { key, internal: 0, external: 0, other: 0, incoming: 0, count: 0 };
    const amount = magnitude;
    if (item.direction === "incoming") {
      bucket.incoming = safeAdd(bucket.incoming, amount);
    } else if (item.transactionType === "private") {
      bucket.internal = safeAdd(bucket.internal, amount);
    } else if (item.transactionType === "external-bitcoin") {
      bucket.external = safeAdd(bucket.external, amount);
    } else {
      bucket.other = safeAdd(bucket.other, amount);
    }
    bucket.count += 1;
    buckets.set(key, bucket);
  }
}

/** Completed and confirmed transfers summed by UTC period; entries without usable data are counted as omitted. */
export function groupTransfers(items: readonly AnalyticsItem[], unit: BucketUnit): GroupedTransfers {
  const into = { buckets: new Map<string, Bucket>(), seen: new Set<string>(), omitted: 0 };
  addTransfers(items, 0, items.length, unit, into);
  return { buckets: into.buckets, omitted: into.omitted };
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
  const into = { buckets: new Map<string, Bucket>(), seen: new Set<string>(), omitted: 0 };
  for (let from = 0; from < items.length; from += GROUPING_SLICE) {
    if (from > 0) {
      await pause();
    }
    if (signal.aborted) {
      throw new Error(ANALYTICS_ERRORS.cancelled);
    }
    addTransfers(items, from, Math.min(items.length, from + GROUPING_SLICE), unit, into);
  }
  return { buckets: into.buckets, omitted: into.omitted };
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
