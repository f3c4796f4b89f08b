// The Overview: three balances and the five latest activity entries, refreshed every 5 s.
import { useQuery } from "@tanstack/react-query";
import { Eye, LoaderCircle, TriangleAlert } from "lucide-react";
import { Link } from "wouter";

import { formatBtcNumber, formatSats } from "../i18n/numbers";
import { translate } from "../i18n";
import type { Locale } from "../i18n";
import { parseSatsText } from "../payments/amounts";
import { fiatLineText } from "../payments/fiat-line";
import type { RatesView } from "../payments/rates";
import { useRates } from "../payments/rates";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { isWatchOnly, useLocalWallet } from "../wallet/local-wallet";
import { ActivityRow } from "./ActivityRow";
import type { OverviewTranslate } from "./overview-texts";
import { useOverviewTexts } from "./overview-texts";
import { activityQueryOptions, walletSummaryQueryOptions } from "./service-reads";
import type { WalletSummary } from "./service-reads";
import { withoutBidiControls } from "../shared/outside-text";

const card = "rounded-xl border border-line bg-surface p-5";

/** The network's name: the first word of the summary's network text, "Bitcoin" when there is none. */
export function networkWord(network: string | undefined): string {
  return withoutBidiControls(network ?? "").trim().split(/\s+/)[0] || "Bitcoin";
}

function reload(): void {
  window.location.reload();
}

export function UnavailableBanner({ o }: { readonly o: OverviewTranslate }) {
  return (
    <div role="alert" className="flex flex-wrap items-center gap-3 rounded-xl border border-danger-line bg-danger-surface p-4 text-danger">
      <TriangleAlert aria-hidden="true" className="h-5 w-5 shrink-0" />
      <p className="min-w-0 flex-1 text-sm">{o("unavailable")}</p>
      <button type="button" onClick={reload} className="rounded-lg bg-button px-3 py-1.5 text-sm text-on-button hover:bg-button-hover">
        {o("reconnect")}
      </button>
    </div>
  );
}

export function WatchOnlyNotice({ o }: { readonly o: OverviewTranslate }) {
  return (
    <section className={`${card} flex items-start gap-3`}>
      <Eye aria-hidden="true" className="mt-0.5 h-5 w-5 shrink-0 text-accent" />
      <div>
        <h2 className="font-semibold">{o("watchOnlyTitle")}</h2>
        <p className="text-sm text-fg-muted">{o("watchOnlyDescription")}</p>
      </div>
    </section>
  );
}

interface CardFacts {
  readonly title: string;
  readonly btc: number | undefined;
  readonly sats: string | undefined;
  readonly subtitle: string;
}

function BalanceCard({
  facts,
  locale,
  rates,
  o,
}: {
  readonly facts: CardFacts;
  readonly locale: Locale;
  readonly rates: RatesView;
  readonly o: OverviewTranslate;
}) {
  const sats = parseSatsText(facts.sats) ?? 0n;
  const fiat = fiatLineText(sats, rates, locale);
  return (
    <section className={`${card} flex flex-col gap-1`} aria-label={facts.title}>
      <h2 className="text-sm font-medium text-fg-muted">{facts.title}</h2>
      <p className="font-mono text-2xl font-semibold">{formatBtcNumber(locale, facts.btc ?? 0, 4)}</p>
      <p className="text-sm">{formatSats(locale, sats)}</p>
      <p className="text-sm text-fg-muted">{fiat ?? o("fiatUnavailable")}</p>
      <p className="mt-2 text-xs text-fg-muted">{facts.subtitle}</p>
    </section>
  );
}

function cardsOf(summary: WalletSummary, o: OverviewTranslate): CardFacts[] {
  const network = networkWord(summary.network);
  return [
    {
      title: o("confirmedDeposits", { network }),
      btc: summary.btcBalance,
      sats: summary.confirmedDepositSats,
      subtitle: o("confirmedBitcoin"),
    },
    {
      title: o("ombrevalePrivateTitle"),
      btc: summary.privateBalance,
      sats: summary.availableSats,
      subtitle: o("spendableLedger"),
    },
    {
      title: o("pendingNetwork"),
      btc: summary.pendingBalance,
      sats: summary.pendingSats,
      subtitle: o("pendingDescription", { network }),
    },
  ];
}

function RecentActivity({ walletId }: { readonly walletId: string }) {
  const { locale, o } = useOverviewTexts();
  const activity = useQuery(activityQueryOptions(walletId, { pageSize: 25 }));
  const items = activity.data?.items.slice(0, 5);
  return (
    <section className={card} aria-labelledby="recent-activity">
      <div className="mb-3 flex items-center justify-between gap-3">
        <h2 id="recent-activity" className="text-lg font-semibold">
          {o("recentActivity")}
        </h2>
        <Link href="/activity" className="text-sm font-medium text-accent hover:underline">
          {o("viewAll")}
        </Link>
      </div>
      {activity.isError ? (
        <UnavailableBanner o={o} />
      ) : items === undefined ? (
        <p role="status" className="text-sm text-fg-muted">
          {o("loadingLogs")}
        </p>
      ) : items.length === 0 ? (
        <div className="py-6 text-center">
          <p className="font-medium">{translate(locale, "noActivity")}</p>
          <p className="text-sm text-fg-muted">{o("historyHint")}</p>
        </div>
      ) : (
        <ul>
          {items.map((entry) => (
            <ActivityRow key={entry.id} entry={entry} locale={locale} o={o} />
          ))}
        </ul>
      )}
    </section>
  );
}

function SignedInOverview() {
  const { locale, o } = useOverviewTexts();
  const walletId = useWalletSessionIdentity();
  const rates = useRates();
  const summary = useQuery(walletSummaryQueryOptions(walletId));
  if (walletId === null) {
    return (
      <div role="status" className="flex flex-col items-center gap-2 py-16 text-center">
        <LoaderCircle aria-hidden="true" className="h-8 w-8 animate-spin text-accent" />
        <h1 className="text-xl font-semibold">{o("initialising")}</h1>
        <p className="text-fg-muted">{o("initialisingDescription")}</p>
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-6">
      <OverviewHeader locale={locale} o={o} />
      {summary.isError && <UnavailableBanner o={o} />}
      <div className="grid gap-4 lg:grid-cols-3">
        {summary.data === undefined
          ? [0, 1, 2].map((i) => <div key={i} aria-hidden="true" className={`${card} h-40 animate-pulse`} />)
          : cardsOf(summary.data, o).map((facts) => (
              <BalanceCard key={facts.title} facts={facts} locale={locale} rates={rates} o={o} />
            ))}
      </div>
      <RecentActivity walletId={walletId} />
    </div>
  );
}

function OverviewHeader({ locale, o }: { readonly locale: Locale; readonly o: OverviewTranslate }) {
  return (
    <header className="flex flex-col gap-1">
      <h1 className="text-3xl font-semibold">{translate(locale, "overview")}</h1>
      <p className="text-fg-muted">{o("overviewDescription")}</p>
    </header>
  );
}

export function OverviewScreen() {
  const { locale, o } = useOverviewTexts();
  const local = useLocalWallet();
  if (local.isPending && local.fetchStatus !== "idle") {
    return null;
  }
  // A watch-only wallet has no service session: it never signs in.
  if (isWatchOnly(local.data)) {
    return (
      <div className="flex flex-col gap-6">
        <OverviewHeader locale={locale} o={o} />
        <WatchOnlyNotice o={o} />
      </div>
    );
  }
  return <SignedInOverview />;
}
