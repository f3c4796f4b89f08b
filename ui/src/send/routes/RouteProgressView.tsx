// The progress of a route on its way: what was submitted, what is still
// awaited, and the route's figures. Every text from the service is shown as text.
import { directionOf, useLocale } from "../../i18n";
import { formatBtc, formatSats } from "../../i18n/numbers";
import { bitcoinNetworkShortName } from "../../payments/networks";
import type { RouteProgress } from "./route-rules";
import { routeWords } from "./route-label";
import { RouteDetailValue } from "./RouteDetailValue";
import type { RouteTextKey } from "./route-texts";
import { routeMessageText, routeText, showsServiceStatusText } from "./route-texts";
import { withoutBidiControls } from "../../shared/outside-text";
import { PRIMARY_BUTTON, SECONDARY_BUTTON } from "../../security/ui/styles";

export interface RouteProgressViewProps {
  readonly progress: RouteProgress;
  /** The amount in the user's currency, already formatted, when a rate is known. */
  readonly fiatText?: string;
  /** The status message of the check (shown as written in English locales; the views' own texts in every locale). */
  readonly statusMessage?: string;
  readonly checking: boolean;
  /** A resume or cancel of the route is running, or neither is available here. */
  readonly busy: boolean;
  /** Why taking the route up or calling it off is unavailable here, shown beside those actions. */
  readonly actionsUnavailable?: string;
  readonly onRefresh: () => void;
  readonly onSendAnother: () => void;
  readonly onContinue: () => void;
  readonly onCancel: () => void;
  readonly onViewActivity: () => void;
}

const HEADINGS: Readonly<Record<RouteProgress["heading"], RouteTextKey>> = {
  privateSubmitted: "headingPrivateSubmitted",
  payoutSubmitted: "headingPayoutSubmitted",
  fundingInProgress: "headingFundingInProgress",
  payoutPreparing: "headingPayoutPreparing",
};
const BADGES: Readonly<Record<RouteProgress["badge"], RouteTextKey>> = {
  awaitingConfirmation: "badgeAwaitingConfirmation",
  processingPrivately: "badgeProcessingPrivately",
  awaitingFunding: "badgeAwaitingFunding",
  awaitingPayout: "badgeAwaitingPayout",
};
const TEXTS: Readonly<Record<RouteProgress["text"], RouteTextKey>> = {
  fundingSubmitted: "textFundingSubmitted",
  fundingProgressing: "textFundingProgressing",
  payoutBroadcast: "textPayoutBroadcast",
  payoutPending: "textPayoutPending",
};

interface Row {
  readonly label: RouteTextKey;
  readonly value: string;
  /** Addresses and ids read left to right in every locale. */
  readonly code?: boolean;
}

function rows(progress: RouteProgress, sats: (value: bigint) => string): Row[] {
  const list: Row[] = [
    { label: "rowRecipient", value: withoutBidiControls(progress.destination), code: true },
    { label: "rowRecipientAmount", value: sats(progress.amountSats) },
  ];
  // The split is shown only as the route reports it: a route without
  // contributions of its own shows none rather than two zeros.
  if (progress.privateContributionSats > 0n || progress.mainnetContributionSats > 0n) {
    list.push(
      { label: "rowPrivateContribution", value: sats(progress.privateContributionSats) },
      { label: "rowMainnetContribution", value: sats(progress.mainnetContributionSats) },
    );
  }
  list.push(
    { label: "rowServiceFee", value: sats(progress.serviceFeeSats) },
    {
      label: progress.direction === "MAINNET_TO_PRIVATE" ? "rowFundingNetworkFee" : "rowPayoutNetworkFee",
      value: sats(progress.minerFeeSats),
    },
  );
  if (progress.fundingFeeAllowanceSats !== undefined) {
    list.push({ label: "rowFundingAllowance", value: sats(progress.fundingFeeAllowanceSats) });
  }
  list.push({ label: "rowMaximumDebit", value: sats(progress.totalDebitSats) });
  list.push({ label: "rowReference", value: progress.routeId, code: true });
  if (progress.fundingTxid !== undefined) {
    list.push({ label: "rowFundingTxid", value: progress.fundingTxid, code: true });
  }
  if (progress.payoutTxid !== undefined) {
    list.push({ label: "rowPayoutTxid", value: progress.payoutTxid, code: true });
  }
  return list;
}

export function RouteProgressView({
  progress,
  fiatText,
  statusMessage,
  checking,
  busy,
  actionsUnavailable,
  onRefresh,
  onSendAnother,
  onContinue,
  onCancel,
  onViewActivity,
}: RouteProgressViewProps) {
  const { locale } = useLocale();
  const t = (key: RouteTextKey, values?: Readonly<Record<string, string>>) => routeText(locale, key, values);
  const sats = (value: bigint) => formatSats(locale, value);
  const own = statusMessage === undefined ? undefined : routeMessageText(statusMessage, locale);
  const message = own ?? (showsServiceStatusText(locale) ? statusMessage : t("checkInProgress"));
  const typeKey: RouteTextKey = progress.direction === "MAINNET_TO_PRIVATE" ? "typePrivate" : "typeBitcoin";
  const originalActions = [
    { id: "route-progress-continue", label: "continueOriginal", onClick: onContinue },
    { id: "route-progress-cancel", label: "cancelUnsigned", onClick: onCancel },
  ] as const;
  return (
    <section aria-labelledby="route-progress-heading" className="flex flex-col gap-4 rounded-lg border border-line bg-surface p-6 text-fg">
      <p className="text-sm text-fg-muted">{t("eyebrow")}</p>
      <h2 id="route-progress-heading" className="text-xl font-semibold">
        {t(HEADINGS[progress.heading])}
      </h2>
      <p className="text-2xl font-semibold">
        <span>{sats(progress.amountSats)}</span>{" "}
        <span className="text-fg-muted">{formatBtc(locale, progress.amountSats)}</span>
        {fiatText === undefined ? null : <span className="ms-2 text-fg-muted">{fiatText}</span>}
      </p>
      {/* The route's words run as the page reads, from its start side, isolated from the figures above. */}
      <p className="text-start text-sm text-fg-muted">
        <bdi dir={directionOf(locale)}>{routeWords(locale, progress)}</bdi>
      </p>
      <p className="self-start rounded-full border border-info-line bg-info-surface px-3 py-1 text-sm text-info">
        {t(BADGES[progress.badge])}
      </p>
      <p>{t(TEXTS[progress.text])}</p>
      <dl className="grid grid-cols-1 gap-x-4 gap-y-2 sm:grid-cols-[auto_1fr]">
        <dt className="text-fg-muted">{t("rowTransferType")}</dt>
        <dd>{t(typeKey)}</dd>
        {rows(progress, sats).map((row) => (
          <div key={row.label} className="contents">
            <dt className="text-fg-muted">{t(row.label, { network: bitcoinNetworkShortName(progress.network) })}</dt>
            <RouteDetailValue value={row.value} code={row.code} />
          </div>
        ))}
      </dl>
      {message === undefined || message === "" ? null : (
        <p role="status" dir="auto" className="rounded-md border border-warning-line bg-warning-surface p-3 text-warning">
          {message}
        </p>
      )}
      <p className="text-sm text-fg-muted">{t("acknowledged")}</p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={PRIMARY_BUTTON} onClick={onRefresh} disabled={checking}>
          {checking ? t("checking") : t("refreshStatus")}
        </button>
        <button type="button" className={SECONDARY_BUTTON} onClick={onSendAnother}>
          {t("sendAnother")}
        </button>
        {/* A route that can be taken up was never signed for its payout: it can be called off instead. */}
        {progress.resumable
          ? originalActions.map(({ id, label, onClick }) => (
              <button
                key={id}
                id={id}
                type="button"
                className={SECONDARY_BUTTON}
                onClick={onClick}
                disabled={busy}
              >
                {t(label)}
              </button>
            ))
          : null}
        <button type="button" className={SECONDARY_BUTTON} onClick={onViewActivity}>
          {t("viewActivity")}
        </button>
      </div>
      {progress.resumable && actionsUnavailable !== undefined ? <p className="text-sm text-fg-muted">{actionsUnavailable}</p> : null}
      {progress.resumable && progress.fundingTxid !== undefined ? <p className="text-sm text-fg-muted">{t("fundingFeeSpent")}</p> : null}
      <p className="text-sm text-fg-muted">{t("reservedNotice")}</p>
    </section>
  );
}
