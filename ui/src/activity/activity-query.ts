// The activity log's query: paging over the service's pages, date presets in
// the local time zone and amount fields in sats or BTC.
import type { Locale } from "../i18n";
import { btcTextToSats } from "../payments/amounts";
import { readBtcText, readSatsText } from "../payments/btc-text";
import type { AmountMessage } from "../send/texts/form-texts";

export const ROWS_PER_PAGE = [5, 10, 25, 50, 100] as const;
export type RowsPerPage = (typeof ROWS_PER_PAGE)[number];

export interface Paging {
  /** The service page to ask for, from 1. */
  readonly serverPage: number;
  readonly serverSize: number;
  /** The first shown item's index in that page. */
  readonly start: number;
}

/** Small pages are cut out of 50-item service pages; larger ones are asked for as they are. */
export function pagingFor(rows: RowsPerPage, page: number): Paging {
  const serverSize = rows === 5 || rows === 10 ? 50 : rows;
  const offset = (page - 1) * rows;
  return { serverPage: Math.floor(offset / serverSize) + 1, serverSize, start: offset % serverSize };
}

/** The rows of a page, cut from the service's answer. */
export function shownRows<T>(items: readonly T[], rows: RowsPerPage, page: number): T[] {
  const { start } = pagingFor(rows, page);
  return items.slice(start, start + rows);
}

/** The page once an answer says how many entries there are: never above the last, never below 1. */
export function clampPage(page: number, total: number, rows: RowsPerPage): number {
  return Math.max(1, Math.min(page, Math.ceil(total / rows)));
}

export const DATE_PRESETS = [
  "today",
  "yesterday",
  "last7Days",
  "lastWeek",
  "thisMonth",
  "lastMonth",
  "thisYear",
  "lastYear",
  "allTime",
  "custom",
] as const;
export type DatePreset = (typeof DATE_PRESETS)[number];

export interface DateRange {
  readonly from?: string;
  readonly to?: string;
}

const startOf = (year: number, month: number, day: number) => new Date(year, month, day, 0, 0, 0, 0);
const endOf = (year: number, month: number, day: number) => new Date(year, month, day, 23, 59, 59, 999);

/** An end time as the service wants it: ".999Z" written ".999999Z". */
function endText(date: Date): string {
  return date.toISOString().replace(/\.999Z$/, ".999999Z");
}

/** The preset's first and last local day; custom dates are "YYYY-MM-DD" texts, either may be absent. */
export function presetRange(preset: DatePreset, now: Date, custom: { from?: string; to?: string } = {}): DateRange {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const range = (first: Date, last: Date): DateRange => ({
    from: startOf(first.getFullYear(), first.getMonth(), first.getDate()).toISOString(),
    to: endText(endOf(last.getFullYear(), last.getMonth(), last.getDate())),
  });
  switch (preset) {
    case "today":
      return range(now, now);
    case "yesterday":
      return range(startOf(y, m, d - 1), startOf(y, m, d - 1));
    case "last7Days":
      return range(startOf(y, m, d - 6), now);
    case "lastWeek": {
      const sinceMonday = (now.getDay() + 6) % 7;
      return range(startOf(y, m, d - sinceMonday - 7), startOf(y, m, d - sinceMonday - 1));
    }
    case "thisMonth":
      return range(startOf(y, m, 1), startOf(y, m + 1, 0));
    case "lastMonth":
      return range(startOf(y, m - 1, 1), startOf(y, m, 0));
    case "thisYear":
      return range(startOf(y, 0, 1), startOf(y, 11, 31));
    case "lastYear":
      return range(startOf(y - 1, 0, 1), startOf(y - 1, 11, 31));
    case "allTime":
      return {};
    case "custom": {
      const day = (text: string | undefined) => {
        const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? "");
        return match ? ([Number(match[1]), Number(match[2]) - 1, Number(match[3])] as const) : undefined;
      };
      const first = day(custom.from);
      const last = day(custom.to);
      return {
        ...(first ? { from: startOf(...first).toISOString() } : {}),
        ...(last ? { to: endText(endOf(...last)) } : {}),
      };
    }
  }
}

/** What an amount field of the log says: no filter, an amount in sats, or why its text is refused. */
export type AmountFilter =
  | { readonly kind: "empty" }
  | { readonly kind: "sats"; readonly sats: bigint }
  | { readonly kind: "refused"; readonly message: AmountMessage };

// More figures than the Bitcoin supply has in sats.
const MAX_SATS_DIGITS = 16;

/**
 * What an amount field's text says in its unit. BTC is read as every BTC
 * field reads it in `locale` (its decimal separator or ".", never grouping),
 * so "2.500" in German is refused rather than read as 2.5 BTC; sats are
 * whole digits. A direction character, or digits of two scripts, is
 * refused in either unit.
 */
export function amountFilter(typed: string, unit: "sats" | "BTC", locale: Locale): AmountFilter {
  if (typed.trim() === "") {
    return { kind: "empty" };
  }
  const reading = unit === "sats" ? readSatsText(typed) : readBtcText(typed, locale);
  const refused = (key: "amountControls" | "amountScripts" | "satsDigits" | "btcNotation" | "amountTooLarge" | "amountPattern"): AmountFilter => ({
    kind: "refused",
    message: { key },
  });
  switch (reading.kind) {
    case "controls":
      return refused("amountControls");
    case "scripts":
      return refused("amountScripts");
    case "notation":
      return refused(unit === "sats" ? "satsDigits" : "btcNotation");
    case "amount":
      break;
  }
  const text = reading.amount;
  if (unit === "sats") {
    return text.length <= MAX_SATS_DIGITS ? { kind: "sats", sats: BigInt(text) } : refused("amountTooLarge");
  }
  if (!/^(?:\d+(?:\.\d{0,8})?|\.\d{1,8})$/.test(text)) {
    return refused("amountPattern");
  }
  // ".5", "1." and "007" are plain enough in a filter: written as the form writes them.
  const [whole = "", fraction = ""] = text.split(".");
  const sats = btcTextToSats(`${whole.replace(/^0+/, "") || "0"}${fraction === "" ? "" : `.${fraction}`}`);
  return sats === undefined ? refused("amountPattern") : { kind: "sats", sats };
}

/** Satoshis of an amount field in its unit; undefined (counts as empty) for anything else. */
export function amountFieldSats(typed: string, unit: "sats" | "BTC", locale: Locale): bigint | undefined {
  const filter = amountFilter(typed, unit, locale);
  return filter.kind === "sats" ? filter.sats : undefined;
}
