// "Payments in progress" at the top of the Activity page: the payments of the
// wallet's local history that the service has not yet verified, each with
// its state and a link back to it on Send.
import { AlertTriangle, ChevronDown, Hourglass, RefreshCw } from "lucide-react";
import { useEffect, useState, useSyncExternalStore } from "react";
import { Link } from "wouter";

import { numberFormat } from "../i18n/numbers";
import type { Locale } from "../i18n";
import type { StatusTone } from "../overview/activity-row";
import { StatusBadge } from "../overview/ActivityRow";
import { reopenUrl } from "../send/records/identity";
import type { ActivityTranslate } from "./activity-texts";
import { useActivityTexts } from "./activity-texts";
import { pageProgressDeps } from "./progress-page-env";
import { progressStateText } from "./progress-state-name";
import type { ProgressDeps, ProgressEntry, ProgressSnapshot } from "./progress-tracker";
import { PaymentsProgressTracker } from "./progress-tracker";
import { OutsideText } from "../shared/OutsideText";
import { Pager } from "../shared/Pager";
import { ENGLISH_MARKS } from "../i18n/EnglishText";

export const PROGRESS_PAGE_SIZE = 3;

const IDLE: ProgressSnapshot = { entries: [], roundFailed: false, historyError: null, reading: false };
const noSubscription = () => () => undefined;
const idleSnapshot = () => IDLE;

/** States that need support's review rather than patience. */
const ALARMING = new Set(["failed", "frozen", "conflicted"]);

/** The tracker of `walletId`, made afresh for each wallet (so its memory starts empty), and its state. */
function useProgress(walletId: string, makeDeps: (walletId: string) => ProgressDeps) {
  const [tracker, setTracker] = useState<PaymentsProgressTracker | null>(null);
  useEffect(() => {
    const own = new PaymentsProgressTracker(makeDeps(walletId));
    setTracker(own);
    own.start();
    return () => own.dispose();
  }, [walletId, makeDeps]);
  const snapshot = useSyncExternalStore(tracker?.subscribe ?? noSubscription, tracker?.getSnapshot ?? idleSnapshot);
  return { snapshot, refresh: () => tracker?.refresh() };
}

function toneOf(entry: ProgressEntry): StatusTone {
  return entry.state === null || ALARMING.has(entry.state.toLowerCase()) ? "danger" : "pending";
}

function EntryCard({ entry, locale, t }: { readonly entry: ProgressEntry; readonly locale: Locale; readonly t: ActivityTranslate }) {
  return (
    <li className="flex flex-wrap items-start justify-between gap-3 rounded-lg border border-line bg-surface-raised p-3">
      <div className="flex min-w-0 flex-col gap-2">
        <p className="flex flex-wrap items-center gap-2 font-medium">
          {t("originalPayment")}
          <bdi>
            <StatusBadge text={progressStateText(entry.state, locale)} tone={toneOf(entry)} />
          </bdi>
        </p>
        <dl className="text-sm">
          <dt className="text-fg-muted">{t("paymentReference")}</dt>
          <dd>
            <bdi dir="ltr" className="break-all font-mono">
              {entry.identity.operationId}
            </bdi>
          </dd>
        </dl>
        {entry.state === "BROADCAST" && <p className="text-sm text-info">{t("awaitingSettlement")}</p>}
      </div>
      <Link
        href={reopenUrl(entry.identity)}
        className={
          entry.review
            ? "rounded-lg bg-accent px-3 py-2 text-sm font-medium text-on-accent"
            : "rounded-lg border border-line bg-surface px-3 py-2 text-sm font-medium text-accent hover:bg-page"
        }
      >
        {entry.review ? t("reviewAndContinue") : t("viewPayment")}
      </Link>
    </li>
  );
}

function Paging({ page, pages, total, locale, t, onPage }: {
  readonly page: number;
  readonly pages: number;
  readonly total: number;
  readonly locale: Locale;
  readonly t: ActivityTranslate;
  readonly onPage: (page: number) => void;
}) {
  const number = numberFormat(locale);
  const first = (page - 1) * PROGRESS_PAGE_SIZE + 1;
  const last = Math.min(page * PROGRESS_PAGE_SIZE, total);
  return (
    <nav className="flex items-center justify-between gap-3" aria-label={t("progressTitle")}>
      {/* A polite live region: a page turned from the keyboard is heard. */}
      <p role="status" className="text-sm text-fg-muted">{t("progressShowing", { a: number.format(first), b: number.format(last), n: number.format(total) })}</p>
      <Pager
        labels={{ previous: t("progressPrevious"), next: t("progressNext") }}
        previousDisabled={page <= 1}
        nextDisabled={page >= pages}
        onPrevious={() => onPage(page - 1)}
        onNext={() => onPage(page + 1)}
      />
    </nav>
  );
}

export interface PaymentsInProgressProps {
  readonly walletId: string;
  /** The page's history and session reads unless a test brings its own. */
  readonly makeDeps?: (walletId: string) => ProgressDeps;
}

export function PaymentsInProgress({ walletId, makeDeps = pageProgressDeps }: PaymentsInProgressProps) {
  const { locale, t } = useActivityTexts();
  const { snapshot, refresh } = useProgress(walletId, makeDeps);
  const [expanded, setExpanded] = useState(false);
  const [page, setPage] = useState(1);
  const { entries, roundFailed, historyError, reading } = snapshot;
  if (entries.length === 0 && !roundFailed) {
    return null;
  }
  const pages = Math.max(1, Math.ceil(entries.length / PROGRESS_PAGE_SIZE));
  const current = Math.min(page, pages);
  const shown = entries.slice((current - 1) * PROGRESS_PAGE_SIZE, current * PROGRESS_PAGE_SIZE);
  return (
    <section id="payments-in-progress" aria-labelledby="payments-in-progress-title" className="rounded-xl border border-line bg-surface">
      <h2 id="payments-in-progress-title">
        <button
          type="button"
          aria-expanded={expanded}
          aria-controls="payments-in-progress-body"
          onClick={() => setExpanded((was) => !was)}
          className="flex w-full items-center gap-3 rounded-xl p-4 text-start hover:bg-surface-raised"
        >
          {roundFailed ? (
            <AlertTriangle aria-hidden="true" className="h-5 w-5 shrink-0 text-danger" />
          ) : (
            <Hourglass aria-hidden="true" className="h-5 w-5 shrink-0 text-warning" />
          )}
          <span className="flex min-w-0 flex-1 flex-col gap-0.5">
            <span className="font-semibold">{t("progressTitle")}</span>
            <span className="text-sm font-normal text-fg-muted">{roundFailed ? t("progressFailed") : t("progressDescription")}</span>
          </span>
          <span className="shrink-0 rounded-full border border-warning-line bg-warning-surface px-2 py-0.5 text-xs font-medium text-warning">
            {t("outstanding", { n: numberFormat(locale).format(entries.length) })}
          </span>
          <ChevronDown aria-hidden="true" className={`h-4 w-4 shrink-0 transition-transform ${expanded ? "rotate-180" : ""}`} />
        </button>
      </h2>
      {expanded && (
        <div id="payments-in-progress-body" className="flex flex-col gap-3 border-t border-line p-4">
          {historyError !== null && (
            <p role="alert" className="rounded-lg border border-danger-line bg-danger-surface p-3 text-sm text-danger" {...ENGLISH_MARKS}>
              <OutsideText text={historyError} />
            </p>
          )}
          {shown.length > 0 && (
            <ul className="flex flex-col gap-3">
              {shown.map((entry) => (
                <EntryCard key={`${entry.identity.kind}:${entry.identity.operationId}`} entry={entry} locale={locale} t={t} />
              ))}
            </ul>
          )}
          {entries.length > 0 && <Paging page={current} pages={pages} total={entries.length} locale={locale} t={t} onPage={setPage} />}
          <div className="flex flex-wrap items-center justify-between gap-3 border-t border-line pt-3">
            <p className="min-w-0 flex-1 basis-64 text-sm text-fg-muted">{t("progressFooter")}</p>
            <button
              id="payments-in-progress-refresh"
              type="button"
              onClick={refresh}
              className="inline-flex items-center gap-2 rounded-lg bg-button px-3 py-2 text-sm text-on-button hover:bg-button-hover"
            >
              <RefreshCw aria-hidden="true" className={`h-4 w-4 ${reading ? "animate-spin" : ""}`} />
              {t("refreshStatus")}
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
