// The wallet list's pages: six wallets to a page, the page index clamped to
// the pages there are, so removing the last wallet of the last page shows
// the page before it.
export const WALLETS_PER_PAGE = 6;

export function pageCount(count: number): number {
  return Math.max(1, Math.ceil(count / WALLETS_PER_PAGE));
}

export function clampPage(page: number, count: number): number {
  return Math.min(Math.max(page, 0), pageCount(count) - 1);
}

export interface PageWindow {
  /** The shown page, counted from 0. */
  readonly page: number;
  readonly pages: number;
  /** Positions counted from 1: first is 0 for an empty list. */
  readonly first: number;
  readonly last: number;
  /** Indices into the list: start inclusive, end exclusive. */
  readonly start: number;
  readonly end: number;
}

export function pageWindow(page: number, count: number): PageWindow {
  const shown = clampPage(page, count);
  const start = shown * WALLETS_PER_PAGE;
  const end = Math.min(start + WALLETS_PER_PAGE, count);
  return { page: shown, pages: pageCount(count), first: count === 0 ? 0 : start + 1, last: end, start, end };
}

/** A wallet's two-digit ordinal: its position in the whole list, from 1. */
export function ordinal(index: number): string {
  return String(index + 1).padStart(2, "0");
}
