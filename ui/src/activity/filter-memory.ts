// The activity log's filters, kept in memory for the wallet shown; another
// wallet starts from the defaults. Never stored.
import type { RowsPerPage } from "./activity-query";
import type { ActivityFilters } from "./activity-filters";
import { DEFAULT_FILTERS } from "./activity-filters";
import type { GetActivitySort } from "../api/client/value-sets";

export interface LogView {
  readonly filters: ActivityFilters;
  readonly search: string;
  readonly sort: GetActivitySort;
  readonly rows: RowsPerPage;
}

export const DEFAULT_VIEW: LogView = { filters: DEFAULT_FILTERS, search: "", sort: "newest", rows: 25 };

let remembered: { readonly walletId: string; readonly view: LogView } | null = null;

/** The view last shown for `walletId`, else the defaults. */
export function recallView(walletId: string): LogView {
  return remembered !== null && remembered.walletId === walletId ? remembered.view : DEFAULT_VIEW;
}

export function rememberView(walletId: string, view: LogView): void {
  remembered = { walletId, view };
}
