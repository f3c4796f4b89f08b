// The activity log's filter state and what it turns into: the service query,
// the count of active filters and the removable chips.
import type { GetActivityParams } from "../api/client/activity";
import type { Locale } from "../i18n";
import type { GetActivitySort } from "../api/client/value-sets";
import type { DatePreset, RowsPerPage } from "./activity-query";
import { amountFieldSats, pagingFor, presetRange } from "./activity-query";

export const AMOUNT_TYPES = ["any", "exact", "min", "max", "range"] as const;
export type AmountType = (typeof AMOUNT_TYPES)[number];

export const TYPE_FILTERS = ["private", "external-bitcoin", "incoming", "outgoing"] as const;
export type TypeFilter = (typeof TYPE_FILTERS)[number];

export const STATUS_FILTERS = [
  "queued",
  "pending",
  "processing",
  "completed",
  "confirmed",
  "broadcast",
  "failed",
  "rejected",
  "cancelled",
  "reversed",
  "secured",
] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

export const SORTS = ["newest", "oldest", "highest", "lowest"] as const satisfies readonly GetActivitySort[];
export type AmountUnit = "sats" | "BTC";

export interface ActivityFilters {
  readonly walletSearch: string;
  readonly transactionSearch: string;
  readonly datePreset: DatePreset;
  /** "YYYY-MM-DD" or empty. */
  readonly customDateFrom: string;
  readonly customDateTo: string;
  readonly amountType: AmountType;
  readonly amountUnit: AmountUnit;
  readonly amountExact: string;
  readonly amountMin: string;
  readonly amountMax: string;
  readonly type: TypeFilter | null;
  readonly status: StatusFilter | null;
}

export const DEFAULT_FILTERS: ActivityFilters = {
  walletSearch: "",
  transactionSearch: "",
  datePreset: "allTime",
  customDateFrom: "",
  customDateTo: "",
  amountType: "any",
  amountUnit: "sats",
  amountExact: "",
  amountMin: "",
  amountMax: "",
  type: null,
  status: null,
};

/** The amount members of the query, each only when its field holds a usable amount. */
export function amountParams(filters: ActivityFilters, locale: Locale): { amountSats?: string; minAmountSats?: string; maxAmountSats?: string } {
  const sats = (text: string) => amountFieldSats(text.trim(), filters.amountUnit, locale)?.toString();
  const exact = sats(filters.amountExact);
  const min = sats(filters.amountMin);
  const max = sats(filters.amountMax);
  switch (filters.amountType) {
    case "any":
      return {};
    case "exact":
      return exact === undefined ? {} : { amountSats: exact };
    case "min":
      return min === undefined ? {} : { minAmountSats: min };
    case "max":
      return max === undefined ? {} : { maxAmountSats: max };
    case "range":
      return { ...(min === undefined ? {} : { minAmountSats: min }), ...(max === undefined ? {} : { maxAmountSats: max }) };
  }
}

export interface QueryInputs {
  readonly filters: ActivityFilters;
  readonly search: string;
  readonly sort: GetActivitySort;
  readonly rows: RowsPerPage;
  readonly page: number;
  readonly now: Date;
  /** The interface locale, in which BTC amounts are typed. */
  readonly locale: Locale;
}

/** The service query of a page of the log, its members in the order they are sent, each only when set. */
export function activityParams({ filters, search, sort, rows, page, now, locale }: QueryInputs): GetActivityParams {
  const paging = pagingFor(rows, page);
  const range = presetRange(filters.datePreset, now, {
    from: filters.customDateFrom || undefined,
    to: filters.customDateTo || undefined,
  });
  const text = (value: string) => (value.trim() === "" ? undefined : value.trim());
  const params: Record<string, string | number | undefined> = {
    sort,
    page: paging.serverPage,
    pageSize: paging.serverSize,
    search: text(search),
    walletSearch: text(filters.walletSearch),
    transactionSearch: text(filters.transactionSearch),
    from: range.from,
    to: range.to,
    ...amountParams(filters, locale),
    type: filters.type ?? undefined,
    status: filters.status ?? undefined,
  };
  return Object.fromEntries(Object.entries(params).filter(([, value]) => value !== undefined));
}

/** One removable chip of an active filter; `clear` gives the filters without it. */
export type FilterChip =
  | { readonly kind: "date"; readonly preset: DatePreset; readonly from: string; readonly to: string }
  | { readonly kind: "amount"; readonly amountType: Exclude<AmountType, "any">; readonly values: readonly string[] }
  | { readonly kind: "type"; readonly value: TypeFilter }
  | { readonly kind: "status"; readonly value: StatusFilter }
  | { readonly kind: "wallet"; readonly value: string }
  | { readonly kind: "transaction"; readonly value: string };

/** The chips of the active filters, in the panel's order. */
export function filterChips(filters: ActivityFilters, locale: Locale): FilterChip[] {
  const chips: FilterChip[] = [];
  if (filters.datePreset !== "allTime") {
    chips.push({ kind: "date", preset: filters.datePreset, from: filters.customDateFrom, to: filters.customDateTo });
  }
  const amounts = amountParams(filters, locale);
  if (filters.amountType === "exact" && amounts.amountSats) {
    chips.push({ kind: "amount", amountType: "exact", values: [amounts.amountSats] });
  } else if (filters.amountType === "min" && amounts.minAmountSats) {
    chips.push({ kind: "amount", amountType: "min", values: [amounts.minAmountSats] });
  } else if (filters.amountType === "max" && amounts.maxAmountSats) {
    chips.push({ kind: "amount", amountType: "max", values: [amounts.maxAmountSats] });
  } else if (filters.amountType === "range" && (amounts.minAmountSats || amounts.maxAmountSats)) {
    chips.push({ kind: "amount", amountType: "range", values: [amounts.minAmountSats ?? "...", amounts.maxAmountSats ?? "..."] });
  }
  if (filters.type !== null) {
    chips.push({ kind: "type", value: filters.type });
  }
  if (filters.status !== null) {
    chips.push({ kind: "status", value: filters.status });
  }
  if (filters.walletSearch.trim() !== "") {
    chips.push({ kind: "wallet", value: filters.walletSearch.trim() });
  }
  if (filters.transactionSearch.trim() !== "") {
    chips.push({ kind: "transaction", value: filters.transactionSearch.trim() });
  }
  return chips;
}

/** The filters without the chip's filter. */
export function withoutChip(filters: ActivityFilters, chip: FilterChip): ActivityFilters {
  switch (chip.kind) {
    case "date":
      return { ...filters, datePreset: "allTime", customDateFrom: "", customDateTo: "" };
    case "amount":
      return { ...filters, amountType: "any", amountExact: "", amountMin: "", amountMax: "" };
    case "type":
      return { ...filters, type: null };
    case "status":
      return { ...filters, status: null };
    case "wallet":
      return { ...filters, walletSearch: "" };
    case "transaction":
      return { ...filters, transactionSearch: "" };
  }
}
