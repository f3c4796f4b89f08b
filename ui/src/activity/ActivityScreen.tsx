// The activity log: the wallet's ledger events with the service's paging,
// sorting, filters and searches, refreshed every 5 s.
import { useQuery } from "@tanstack/react-query";
import { BarChart3, LoaderCircle, Search, SlidersHorizontal, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { Link } from "wouter";

import { dateTimeFormat, formatCount, numberFormat, withSatsUnit } from "../i18n/numbers";
import { failureText } from "../shared/outside-text";
import { OutsideText } from "../shared/OutsideText";
import type { GetActivitySort } from "../api/client/value-sets";
import type { Locale } from "../i18n";
import type { OverviewTranslate } from "../overview/overview-texts";
import { WatchOnlyNotice } from "../overview/OverviewScreen";
import { useOverviewTexts } from "../overview/overview-texts";
import { activityQueryOptions } from "../overview/service-reads";
import { useRates } from "../payments/rates";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { fieldDirection } from "../shared/field-direction";
import { Pager } from "../shared/Pager";
import { isWatchOnly, useLocalWallet } from "../wallet/local-wallet";
import type { RowsPerPage } from "./activity-query";
import { clampPage, ROWS_PER_PAGE, shownRows } from "./activity-query";
import type { ActivityFilters, FilterChip } from "./activity-filters";
import { activityParams, DEFAULT_FILTERS, filterChips, SORTS, withoutChip } from "./activity-filters";
import { ActivityFiltersPanel, AMOUNT_KEYS, field, PRESET_KEYS, TYPE_KEYS } from "./ActivityFiltersPanel";
import { ActivityTable } from "./ActivityTable";
import type { ActivityKey, ActivityTranslate } from "./activity-texts";
import { useActivityTexts } from "./activity-texts";
import type { LogView } from "./filter-memory";
import { recallView, rememberView } from "./filter-memory";
import { PaymentsInProgress } from "./PaymentsInProgress";
import { useDebounced } from "./use-debounced";

const SEARCH_DELAY_MS = 300;
const AMOUNT_DELAY_MS = 500;
const card = "rounded-xl border border-line bg-surface";

const SORT_KEYS: Readonly<Record<GetActivitySort, ActivityKey>> = {
  newest: "newest",
  oldest: "oldest",
  highest: "highest",
  lowest: "lowest",
};

function shortDate(text: string, locale: Locale): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) {
    return "...";
  }
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  return dateTimeFormat(locale, { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" }).format(date);
}

export function chipText(chip: FilterChip, locale: Locale, t: ActivityTranslate, o: OverviewTranslate): string {
  switch (chip.kind) {
    case "date":
      return chip.preset === "custom"
        ? `${shortDate(chip.from, locale)} - ${shortDate(chip.to, locale)}`
        : t(PRESET_KEYS[chip.preset]);
    case "amount": {
      const figure = (value: string) => (/^\d+$/.test(value) ? formatCount(locale, BigInt(value)) : value);
      const amounts = withSatsUnit(locale, chip.values.map(figure).join(" - "));
      return chip.amountType === "range" ? amounts : `${t(AMOUNT_KEYS[chip.amountType])} ${amounts}`;
    }
    case "type":
      return `${t("type")}: ${t(TYPE_KEYS[chip.value])}`;
    case "status":
      return `${t("status")}: ${o(chip.value)}`;
    case "wallet":
      return `${t("walletAddress")}: ${chip.value}`;
    case "transaction":
      return `${t("transactionId")}: ${chip.value}`;
  }
}

/** The debounced query inputs: the searches wait 300 ms, the amounts 500 ms. */
function useSettledFilters(filters: ActivityFilters, search: string) {
  const settledSearch = useDebounced(search, SEARCH_DELAY_MS);
  const walletSearch = useDebounced(filters.walletSearch, SEARCH_DELAY_MS);
  const transactionSearch = useDebounced(filters.transactionSearch, SEARCH_DELAY_MS);
  const amounts = useDebounced(`${filters.amountExact}\n${filters.amountMin}\n${filters.amountMax}`, AMOUNT_DELAY_MS);
  const [amountExact = "", amountMin = "", amountMax = ""] = amounts.split("\n");
  return {
    search: settledSearch,
    filters: { ...filters, walletSearch, transactionSearch, amountExact, amountMin, amountMax },
  };
}

function CountLine({ loading, total, page, rows, locale, t }: {
  readonly loading: boolean;
  readonly total: number;
  readonly page: number;
  readonly rows: RowsPerPage;
  readonly locale: Locale;
  readonly t: ActivityTranslate;
}) {
  const number = numberFormat(locale);
  const range = loading
    ? ""
    : total === 0
      ? t("noResults")
      : t("showing", {
          from: number.format((page - 1) * rows + 1),
          to: number.format(Math.min(page * rows, total)),
          total: number.format(total),
        });
  // Only the range is said: the loading text is drawn beside the live
  // region, not in it, so a fetch is not announced before the range it brings.
  return (
    <p className="text-sm text-fg-muted">
      {loading && t("loading")}
      <span role="status">{range}</span>
    </p>
  );
}

function LogHeader({ signedIn, t }: { readonly signedIn: boolean; readonly t: ActivityTranslate }) {
  return (
    <header className="flex flex-wrap items-end justify-between gap-3">
      <div className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{t("title")}</h1>
        <p className="text-fg-muted">{t("description")}</p>
      </div>
      {signedIn && (
        <Link href="/activity/analytics" className="inline-flex items-center gap-2 rounded-lg border border-line bg-surface px-3 py-2 text-sm font-medium text-accent hover:bg-surface-raised">
          <BarChart3 aria-hidden="true" className="h-4 w-4" />
          {t("viewAnalytics")}
        </Link>
      )}
    </header>
  );
}

function ActivityLog({ walletId }: { readonly walletId: string }) {
  const { locale, t } = useActivityTexts();
  const { o } = useOverviewTexts();
  const rates = useRates();
  const [view, setView] = useState<LogView>(() => recallView(walletId));
  const [page, setPage] = useState(1);
  const [panelOpen, setPanelOpen] = useState(false);
  const { filters, search, sort, rows } = view;
  useEffect(() => rememberView(walletId, view), [walletId, view]);

  // A change of filter, search, sort or page size goes back to page 1.
  const update = (patch: Partial<LogView>) => {
    setView((was) => ({ ...was, ...patch }));
    setPage(1);
  };
  const settled = useSettledFilters(filters, search);
  const now = useMemo(() => new Date(), [settled.filters.datePreset, settled.filters.customDateFrom, settled.filters.customDateTo]); // eslint-disable-line react-hooks/exhaustive-deps
  const params = activityParams({ filters: settled.filters, search: settled.search, sort, rows, page, now, locale });
  const activity = useQuery(activityQueryOptions(walletId, params));
  const total = activity.data?.total ?? 0;

  useEffect(() => {
    if (activity.data !== undefined) {
      setPage((was) => clampPage(was, activity.data.total, rows));
    }
  }, [activity.data, rows]);

  const chips = filterChips(filters, locale);
  const searching = search.trim() !== "";
  const clearFilters = () => update({ filters: { ...DEFAULT_FILTERS, amountUnit: filters.amountUnit }, search: "" });
  const entries = activity.data === undefined ? [] : shownRows(activity.data.items, rows, page);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center gap-3">
        <label className="relative min-w-0 flex-1 basis-64">
          <span className="sr-only">{t("search")}</span>
          <Search aria-hidden="true" className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-fg-muted" />
          <input
            type="search"
            value={search}
            maxLength={200}
            placeholder={t("search")}
            onChange={(event) => update({ search: event.target.value })}
            className={`${field} ps-9`}
            dir={fieldDirection(search)}
          />
        </label>
        <button
          type="button"
          aria-expanded={panelOpen}
          aria-controls="activity-filters"
          onClick={() => setPanelOpen((was) => !was)}
          className="inline-flex items-center gap-2 rounded-lg bg-button px-3 py-2 text-sm text-on-button hover:bg-button-hover"
        >
          <SlidersHorizontal aria-hidden="true" className="h-4 w-4" />
          {t("filters")}
          {chips.length > 0 && (
            <span className="rounded-full bg-accent px-2 text-xs text-on-accent">{numberFormat(locale).format(chips.length)}</span>
          )}
        </button>
      </div>

      {panelOpen && <ActivityFiltersPanel filters={filters} onChange={(next) => update({ filters: next })} t={t} o={o} />}

      {(chips.length > 0 || searching) && (
        <div className="flex flex-wrap items-center gap-2">
          {chips.map((chip) => {
            const text = chipText(chip, locale, t, o);
            return (
              <span key={chip.kind} className="inline-flex items-center gap-1 rounded-full border border-line bg-surface-raised py-1 pe-1 ps-3 text-sm">
                <bdi dir="auto">{text}</bdi>
                <button
                  type="button"
                  aria-label={`${t("removeFilter")}: ${text}`}
                  onClick={() => update({ filters: withoutChip(filters, chip) })}
                  className="rounded-full p-0.5 hover:bg-surface"
                >
                  <X aria-hidden="true" className="h-3.5 w-3.5" />
                </button>
              </span>
            );
          })}
          <button type="button" onClick={clearFilters} className="text-sm font-medium text-accent hover:underline">
            {t("clearFilters")}
          </button>
        </div>
      )}

      <div className="flex flex-wrap items-center justify-between gap-3">
        <CountLine loading={activity.isPending} total={total} page={page} rows={rows} locale={locale} t={t} />
        <div className="flex flex-wrap items-center gap-3">
          <label className="flex items-center gap-2 whitespace-nowrap text-sm text-fg-muted">
            {t("sort")}
            <select value={sort} onChange={(event) => update({ sort: event.target.value as GetActivitySort })} className={`${field} w-auto`}>
              {SORTS.map((value) => (
                <option key={value} value={value}>
                  {t(SORT_KEYS[value])}
                </option>
              ))}
            </select>
          </label>
          <label className="flex items-center gap-2 whitespace-nowrap text-sm text-fg-muted">
            {t("rowsPerPage")}
            <select
              value={rows}
              onChange={(event) => update({ rows: Number(event.target.value) as RowsPerPage })}
              className={`${field} w-auto`}
            >
              {ROWS_PER_PAGE.map((value) => (
                <option key={value} value={value}>
                  {numberFormat(locale).format(value)}
                </option>
              ))}
            </select>
          </label>
        </div>
      </div>

      <section className={`${card} overflow-x-auto`} aria-label={t("title")}>
        {activity.isError ? (
          <p role="alert" className="p-6 text-sm text-danger">
            <OutsideText text={failureText(activity.error)} />
          </p>
        ) : activity.isPending ? (
          // Not a live region: the count line says the range once it comes.
          <p className="flex items-center justify-center gap-2 p-10 text-fg-muted">
            <LoaderCircle aria-hidden="true" className="h-5 w-5 animate-spin" />
            {t("syncing")}
          </p>
        ) : entries.length === 0 ? (
          <div className="flex flex-col items-center gap-2 p-10 text-center">
            <p className="font-medium">{t("emptyTitle")}</p>
            <p className="text-sm text-fg-muted">{t("emptyHint")}</p>
            {(chips.length > 0 || searching) && (
              <button type="button" onClick={clearFilters} className="mt-2 text-sm font-medium text-accent hover:underline">
                {t("clearFilters")}
              </button>
            )}
          </div>
        ) : (
          <ActivityTable entries={entries} locale={locale} rates={rates} t={t} o={o} />
        )}
      </section>

      <nav className="flex justify-end" aria-label={t("title")}>
        <Pager
          previousDisabled={page <= 1}
          nextDisabled={page * rows >= total}
          onPrevious={() => setPage((was) => Math.max(1, was - 1))}
          onNext={() => setPage((was) => was + 1)}
        />
      </nav>
    </div>
  );
}

export function ActivityScreen() {
  const { t } = useActivityTexts();
  const { o } = useOverviewTexts();
  const local = useLocalWallet();
  const walletId = useWalletSessionIdentity();
  if (local.isPending && local.fetchStatus !== "idle") {
    return null;
  }
  // A watch-only wallet has no service session, so no signed history.
  if (isWatchOnly(local.data)) {
    return (
      <div className="flex flex-col gap-6">
        <LogHeader signedIn={false} t={t} />
        <WatchOnlyNotice o={o} />
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-6">
      <LogHeader signedIn={walletId !== null} t={t} />
      {walletId === null ? (
        // Not a live region: the log's count line says the range once it comes.
        <p className="flex items-center justify-center gap-2 p-10 text-fg-muted">
          <LoaderCircle aria-hidden="true" className="h-5 w-5 animate-spin" />
          {t("syncing")}
        </p>
      ) : (
        <>
          <PaymentsInProgress key={`progress-${walletId}`} walletId={walletId} />
          <ActivityLog key={walletId} walletId={walletId} />
        </>
      )}
    </div>
  );
}
