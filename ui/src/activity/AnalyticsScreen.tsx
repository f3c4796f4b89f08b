// Activity analytics: the wallet's whole history, its completed and confirmed
// transfers grouped into UTC periods and drawn as a volume chart.
import { useQuery } from "@tanstack/react-query";
import { ArrowLeft, ChevronLeft, ChevronRight, RefreshCw, TriangleAlert } from "lucide-react";
import { useMemo, useState } from "react";
import { Link } from "wouter";

import { formatShare, numberFormat } from "../i18n/numbers";
import type { Locale } from "../i18n";
import { directionOf } from "../i18n";
import { useOverviewTexts } from "../overview/overview-texts";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import type { AnalyticsView, Bucket } from "./analytics";
import { AnalyticsChart, btcOf, CATEGORY_COLOURS, Swatch } from "./AnalyticsChart";
import type { Totals } from "./analytics-period";
import { analyticsPeriod, bucketLabel, DISTRIBUTION_WIDTH, distributionBar, initialSelection, periodLabel, periodTotals } from "./analytics-period";
import { analyticsQueryOptions } from "./analytics-reads";
import type { ActivityTranslate } from "./activity-texts";
import { useActivityTexts } from "./activity-texts";
import { useGrouping } from "./use-grouping";

const card = "rounded-xl border border-line bg-surface p-5";
const VIEWS: readonly AnalyticsView[] = ["day", "month", "year"];
const buttonClass = "inline-flex items-center gap-1 rounded-lg border border-line bg-surface px-3 py-1.5 text-sm hover:bg-surface-raised disabled:opacity-50";

function Figure({ label, value }: { readonly label: string; readonly value: string }) {
  return (
    <div className={`${card} flex flex-col gap-1`}>
      <p className="text-sm text-fg-muted">{label}</p>
      <p className="whitespace-nowrap font-mono text-lg font-semibold">{value}</p>
    </div>
  );
}

const DISTRIBUTION_LEGEND = [
  ["internal", "internal"],
  ["external", "external"],
  ["other", "unclassified"],
] as const;

function Distribution({ totals, locale, t }: { readonly totals: Totals; readonly locale: Locale; readonly t: ActivityTranslate }) {
  return (
    <section className={`${card} flex flex-col gap-3`} aria-labelledby="analytics-distribution">
      <h2 id="analytics-distribution" className="font-semibold">
        {t("distribution")}
      </h2>
      <svg aria-hidden="true" viewBox={`0 0 ${String(DISTRIBUTION_WIDTH)} 12`} preserveAspectRatio="none" className="h-3 w-full overflow-hidden rounded-full">
        {distributionBar(totals, directionOf(locale)).map(({ category, x, width }) => (
          <rect key={category} x={x} y={0} width={width} height={12} fill={CATEGORY_COLOURS[category]} />
        ))}
      </svg>
      <ul className="grid gap-2 sm:grid-cols-3">
        {DISTRIBUTION_LEGEND.map(([category, key]) => (
          <li key={category} className="flex flex-wrap items-center gap-x-2 gap-y-1 text-sm">
            <Swatch colour={CATEGORY_COLOURS[category]} />
            <span>{t(key)}</span>
            <span className="ms-auto text-fg-muted">{formatShare(locale, (totals[category] / totals.sent) * 100, 1)}</span>
            <span className="basis-full whitespace-nowrap font-mono">{btcOf(totals[category], locale)}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

function SelectedPanel({ bucket, view, locale, t }: { readonly bucket: Bucket; readonly view: AnalyticsView; readonly locale: Locale; readonly t: ActivityTranslate }) {
  const rows: readonly (readonly [string, string])[] = [
    [t("internal"), btcOf(bucket.internal, locale)],
    [t("external"), btcOf(bucket.external, locale)],
    [t("unclassified"), btcOf(bucket.other, locale)],
    [t("totalSent"), btcOf(bucket.internal + bucket.external + bucket.other, locale)],
    [t("totalReceived"), btcOf(bucket.incoming, locale)],
    [t("transactions"), numberFormat(locale).format(bucket.count)],
  ];
  return (
    <div aria-live="polite" className="rounded-lg border border-line bg-surface-raised p-4">
      <p className="mb-2 font-medium">{bucketLabel(bucket.key, view, locale, true)}</p>
      <dl className="grid gap-2 sm:grid-cols-3">
        {rows.map(([label, value]) => (
          <div key={label} className="flex flex-col">
            <dt className="text-xs text-fg-muted">{label}</dt>
            <dd className="whitespace-nowrap font-mono text-sm">{value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

function Analytics({ walletId }: { readonly walletId: string }) {
  const { locale, t } = useActivityTexts();
  const { o } = useOverviewTexts();
  const history = useQuery(analyticsQueryOptions(walletId));
  const [view, setView] = useState<AnalyticsView>("month");
  const [offset, setOffset] = useState(0);
  const [chosen, setChosen] = useState<number | null>(null);
  const grouping = useGrouping(history.data, view);
  const now = useMemo(() => new Date(), [history.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  const changeView = (next: AnalyticsView) => {
    setView(next);
    setOffset(0);
    setChosen(null);
  };

  let body: JSX.Element;
  let canEarlier = false;
  let canLater = false;
  let shownOffset = offset;
  if (history.isError || (grouping !== undefined && "error" in grouping)) {
    body = (
      <div role="alert" className="flex flex-wrap items-center gap-3 rounded-xl border border-danger-line bg-danger-surface p-4 text-danger">
        <TriangleAlert aria-hidden="true" className="h-5 w-5 shrink-0" />
        <p className="min-w-0 flex-1 text-sm">{o("unavailable")}</p>
        <button type="button" onClick={() => void history.refetch()} className="rounded-lg bg-button px-3 py-1.5 text-sm text-on-button hover:bg-button-hover">
          {o("reconnect")}
        </button>
      </div>
    );
  } else if (grouping === undefined) {
    body = (
      <p role="status" className="p-10 text-center text-fg-muted">
        {t("loading")}
      </p>
    );
  } else {
    const period = analyticsPeriod(grouping.grouped, view, offset, now, false);
    canEarlier = period.canEarlier;
    canLater = period.canLater;
    shownOffset = period.offset;
    const totals = periodTotals(period.buckets);
    const selected = chosen !== null && chosen < period.buckets.length ? chosen : initialSelection(period.buckets);
    const selectedBucket = period.buckets[selected];
    const number = numberFormat(locale);
    body = (
      <div className="flex flex-col gap-4">
        <p className="text-lg font-semibold">{periodLabel(period.buckets, view, locale)}</p>
        {period.omitted > 0 && (
          <p className="rounded-lg border border-warning-line bg-warning-surface p-3 text-sm text-warning">
            {t("omitted")} ({number.format(period.omitted)})
          </p>
        )}
        {totals.count === 0 ? (
          <div className={`${card} text-center`}>
            <p className="font-medium">{t("noGraph")}</p>
            <p className="text-sm text-fg-muted">{t("noGraphHint")}</p>
          </div>
        ) : (
          <>
            <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-5">
              <Figure label={t("totalSent")} value={btcOf(totals.sent, locale)} />
              <Figure label={t("internal")} value={btcOf(totals.internal, locale)} />
              <Figure label={t("external")} value={btcOf(totals.external, locale)} />
              <Figure label={t("totalReceived")} value={btcOf(totals.incoming, locale)} />
              <Figure label={t("transactions")} value={number.format(totals.count)} />
            </div>
            <section className={`${card} flex flex-col gap-4`} aria-labelledby="analytics-volume">
              <h2 id="analytics-volume" className="font-semibold">
                {t("volume")}
              </h2>
              <AnalyticsChart buckets={period.buckets} view={view} selected={selected} onSelect={setChosen} locale={locale} direction={directionOf(locale)} t={t} />
              {selectedBucket !== undefined && <SelectedPanel bucket={selectedBucket} view={view} locale={locale} t={t} />}
            </section>
            {totals.sent > 0 && <Distribution totals={totals} locale={locale} t={t} />}
          </>
        )}
      </div>
    );
  }

  const move = (by: number) => {
    setOffset(Math.max(0, shownOffset + by));
    setChosen(null);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center gap-2">
        <div role="group" aria-label={t("utcPeriods")} className="flex overflow-hidden rounded-lg border border-line">
          {VIEWS.map((name) => (
            <button
              key={name}
              type="button"
              aria-pressed={view === name}
              onClick={() => changeView(name)}
              className={`px-3 py-1.5 text-sm ${view === name ? "bg-accent text-on-accent" : "bg-surface hover:bg-surface-raised"}`}
            >
              {t(name)}
            </button>
          ))}
        </div>
        <button type="button" disabled={!canEarlier} onClick={() => move(1)} className={buttonClass}>
          <ChevronLeft aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
          {t("earlier")}
        </button>
        <button type="button" disabled={!canLater} onClick={() => move(-1)} className={buttonClass}>
          {t("later")}
          <ChevronRight aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
        </button>
        <span className="ms-auto text-sm text-fg-muted">{t("utcPeriods")}</span>
        <button type="button" onClick={() => void history.refetch()} className={buttonClass}>
          <RefreshCw aria-hidden="true" className={`h-4 w-4 ${history.isFetching ? "animate-spin" : ""}`} />
          {t("refresh")}
        </button>
      </div>
      {body}
    </div>
  );
}

export function AnalyticsScreen() {
  const { t } = useActivityTexts();
  const walletId = useWalletSessionIdentity();
  return (
    <div className="flex flex-col gap-6">
      <Link href="/activity" className="inline-flex items-center gap-2 self-start text-sm font-medium text-accent hover:underline">
        <ArrowLeft aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
        {t("backToLog")}
      </Link>
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{t("analyticsTitle")}</h1>
        <p className="text-fg-muted">{t("analyticsSubtitle")}</p>
      </header>
      {walletId === null ? (
        <p role="status" className="p-10 text-center text-fg-muted">
          {t("loading")}
        </p>
      ) : (
        <Analytics key={walletId} walletId={walletId} />
      )}
    </div>
  );
}
