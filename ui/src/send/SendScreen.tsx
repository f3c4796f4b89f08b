// The Send screen: the controller's snapshot drawn as its views. Everything
// the service or the user supplied is rendered as text.
import { useQueryClient } from "@tanstack/react-query";
import { Bitcoin, Shield, TriangleAlert } from "lucide-react";
import type { ComponentProps, FormEvent, ReactNode } from "react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { Link, useLocation, useSearch } from "wouter";

import { formatBtc, formatDateTime, formatPercent, formatSats } from "../i18n/numbers";
import type { PercentDigits } from "../i18n/numbers";
import { inDesktopShell } from "../api/desktop-shell";
import { ContactPicker } from "../contacts";
import { CopyButton } from "../receive/CopyButton";
import { useAccess } from "../gates/access/access-context";
import { fiatLineText } from "../payments/fiat-line";
import { useRates } from "../payments/rates";
import { NETWORK_FACTS, addressNetworkName, bitcoinNetworkName, bitcoinNetworkShortName, isBitcoinNetwork } from "../payments/networks";
import { CARD, ERROR_LINE, INFO_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON, WARNING_LINE } from "../security/ui/styles";
import { Modal } from "../security/ui/Modal";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { useToastStore } from "../shell/toast-context";
import { WALLET_SETUP_PATH } from "../shell/routes";
import { decimalSats } from "./checks/sats";
import { noticeAmountText } from "./checks/shortage";
import { cancelText } from "./cancels/cancel-texts";
import type { FundsNotice, PreparedPreview, Receipt, SendSnapshot } from "./send-controller";
import { bitcoinChoiceEnabled, clientSigningAvailable, SendController } from "./send-controller";
import { AmountField } from "./AmountField";
import { useBtcEntry, useFiatEntry } from "./amount-entry";
import type { FieldMessage, FormFeedback } from "./form-feedback";
import { formFeedback, previewReason, spendableLimit } from "./form-feedback";
import { useFieldPause } from "../shared/field-pause";
import { useKnownBalances } from "./known-balances";
import { remainingBitcoinSats, settlementWindow } from "./preview-figures";
import { amountMessageText, formText } from "./texts/form-texts";
import { RecentApprovalsList } from "./RecentApprovalsList";
import { pageSendEnvironment } from "./send-page-env";
import type { ScreenHooks } from "./send-page-env";
import type { DialogMessage } from "./checks/dialog-text";
import { feeCapText, tierWindow } from "./fee-policy";
import type { Locale } from "../i18n";
import { aroundPlaceholder } from "../i18n";
import type { SendTranslate } from "./texts/send-texts";
import { sendMessageText, tierNameText, tierWindowText, useSendTexts } from "./texts/send-texts";
import { sendView } from "./send-view";
import { sendScreenIdentity } from "./screen-identity";
import { fundingSentence } from "./routes/funding-sentence";
import { RouteProgressView } from "./routes/RouteProgressView";
import { RouteReceiptView } from "./routes/RouteReceiptView";
import { RouteStatusDetails } from "./routes/RouteStatusDetails";
import { isContinuation, isFailedPreparation, routeProgress, routeStatusDetails } from "./routes/route-rules";
import { routeWords } from "./routes/route-label";
import { routeMessageText, routeText } from "./routes/route-texts";
import { overviewText } from "../overview/overview-texts";

// A capped fee can be a small share of a large amount: up to four decimals, so
// that a fee charged never reads as 0 %. The receipt writes two at least.
const CHARGED_PERCENT_DIGITS: PercentDigits = { minimum: 0, maximum: 4 };
const RECEIPT_PERCENT_DIGITS: PercentDigits = { ...CHARGED_PERCENT_DIGITS, minimum: 2 };

const choice =
  "flex w-full flex-col gap-1 rounded-lg border p-3 text-start disabled:opacity-50 aria-pressed:border-accent aria-pressed:bg-surface-raised";

function networkName(network: string | undefined): string {
  return isBitcoinNetwork(network) ? NETWORK_FACTS[network].displayName : "Network";
}

/** A field's message in the user's language. */
function fieldMessageText(message: FieldMessage, locale: Locale, t: SendTranslate): string {
  switch (message.key) {
    case "txInvalidPrivateAddress":
    case "txInvalidBitcoinAddress":
      return t(message.key);
    case "otherNetwork":
      return formText(locale, "otherNetwork", {
        network: addressNetworkName(message.network),
        configured: NETWORK_FACTS[message.configured].displayName,
      });
    case "aboveBalance":
      return amountMessageText(message, locale);
    case "amountTooSmall":
    case "btcNotation":
    case "amountControls":
    case "amountScripts":
    case "fiatSign":
    case "fiatNumber":
    case "fiatNotation":
    case "fiatGrouping":
    case "fiatDecimalSeparator":
    case "fiatTwoDecimals":
    case "fiatZeroDecimals":
    case "fiatNoRate":
      return amountMessageText({ key: message.key }, locale);
    default:
      return formText(locale, message.key);
  }
}

function dialogMessageText(message: DialogMessage, locale: Locale, t: SendTranslate): string {
  switch (message.key) {
    case "raw":
      return shownMessage(message.text, locale);
    case "txAuthUnavailableCode":
      return t("txAuthUnavailableCode", { code: message.code });
    default:
      return t(message.key);
  }
}

/** A message raised in English, in `locale` when the route or Send texts hold it; any other as it is. */
function shownMessage(message: string, locale: Locale): string {
  return routeMessageText(message, locale) ?? sendMessageText(message, locale);
}

function useController(): SendController | null {
  const { locale } = useSendTexts();
  const walletId = useWalletSessionIdentity();
  const access = useAccess();
  const search = useSearch();
  const { identity, recoveryOnly } = sendScreenIdentity(walletId, access, inDesktopShell(), search);
  const [, navigate] = useLocation();
  const queryClient = useQueryClient();
  const toasts = useToastStore();
  const hooks = useRef<ScreenHooks>(null as unknown as ScreenHooks);
  hooks.current = {
    isNormalAccessCurrent: access.isNormalAccessCurrent,
    navigate,
    toast: (title, description) => toasts.show({ title: shownMessage(title, locale), description: shownMessage(description, locale) }),
    refreshQueries: () => void queryClient.invalidateQueries(),
  };
  const [controller, setController] = useState<SendController | null>(null);
  useEffect(() => {
    const params = new URLSearchParams(search);
    const payment = params.get("payment") ?? undefined;
    const kind = params.get("kind") ?? undefined;
    const current = hooks;
    const next = new SendController(
      pageSendEnvironment({
        isNormalAccessCurrent: () => current.current.isNormalAccessCurrent(),
        navigate: (path) => current.current.navigate(path),
        toast: (title, description) => current.current.toast(title, description),
        refreshQueries: () => current.current.refreshQueries(),
      }),
      { walletId, recoveryOnly, query: { ...(payment === undefined ? {} : { payment }), ...(kind === undefined ? {} : { kind }) } },
    );
    next.start();
    setController(next);
    return () => next.dispose();
    // The identity names everything the controller is built from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [identity]);
  return controller;
}

const EMPTY = (): (() => void) => () => undefined;

function useSnapshot(controller: SendController | null): SendSnapshot | null {
  return useSyncExternalStore(controller?.subscribe ?? EMPTY, () => controller?.snapshot() ?? null);
}

export function SendScreen() {
  const { t } = useSendTexts();
  const controller = useController();
  const s = useSnapshot(controller);
  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{t("txSendValue")}</h1>
        <p className="text-fg-muted">{t("txSendDescription")}</p>
      </header>
      {controller !== null && s !== null && <SendBody controller={controller} s={s} />}
    </div>
  );
}

function SendBody({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  // A route's payout signature is asked for over whichever view shows the route.
  return (
    <>
      <SendViewBody controller={controller} s={s} />
      {s.dialog !== null && <AuthoriseDialog controller={controller} s={s} />}
    </>
  );
}

function SendViewBody({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const { t } = useSendTexts();
  switch (sendView(s, controller.recoveryOnly)) {
    case "loading":
      return <LoadingView />;
    case "unavailable":
      return (
        <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="send-unavailable">
          <h2 id="send-unavailable" className="text-xl font-semibold">
            {t("txTransfersUnavailable")}
          </h2>
          <p>{t("txRestrictedRegion")}</p>
          <p className={MUTED}>{t("txOnlyChecks")}</p>
        </section>
      );
    case "watchOnly":
      return (
        <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="send-watch">
          <h2 id="send-watch" className="text-xl font-semibold">
            {t("txWatchOnlyTitle")}
          </h2>
          <p className={MUTED}>{t("txWatchOnlyText")}</p>
          <div>
            <Link href="/receive" className={`${PRIMARY_BUTTON} inline-block`}>
              {t("txGoToReceive")}
            </Link>
          </div>
        </section>
      );
    case "status":
      return <StatusView controller={controller} s={s} />;
    case "routeProgress":
      return <RouteProgressCase controller={controller} s={s} />;
    case "routeReceipt":
      return s.routeReceipt === null ? null : (
        <RouteReceiptView
          receipt={s.routeReceipt}
          checking={s.checking}
          onCheck={() => void controller.checkOriginal()}
          onViewActivity={() => void controller.finish("/activity")}
          onSendAnother={() => void controller.finish("/send")}
          onDone={() => void controller.finish("/send")}
        />
      );
    case "receipt":
    {
      const receipt = s.urlReceipt ?? s.receipt;
      return receipt === null ? null : <ReceiptView controller={controller} receipt={receipt} network={s.bitcoinStatus?.configuredNetwork} />;
    }
    case "form":
      return (
        <>
          {s.phase === "preview" && s.preview !== null ? (
            <PreviewView controller={controller} preview={s.preview} />
          ) : (
            <>
              {s.routeCancelled !== null && <RouteCancelledLine returnedSats={s.routeCancelled.returnedSats} />}
              <ComposeForm controller={controller} s={s} />
            </>
          )}
          {controller.clientSigning && controller.walletId !== null && <RecentApprovalsList walletId={controller.walletId} />}
          {s.fundsNotice !== null && (
            <FundsNoticeDialog notice={s.fundsNotice} holdReleasing={s.holdReleasing} onClose={() => controller.closeFundsNotice()} />
          )}
        </>
      );
  }
}

function LoadingView() {
  const { t } = useSendTexts();
  return (
    <section role="status" className={`${CARD} flex flex-col gap-2`}>
      <h2 className="text-xl font-semibold">{t("txLoadingPayment")}</h2>
      <p className={MUTED}>{t("txLoadingPaymentText")}</p>
      <p className={WARNING_LINE}>{t("txDoNotSubmitAgain")}</p>
    </section>
  );
}

function ComposeForm({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const { t, locale } = useSendTexts();
  const desktop = inDesktopShell();
  const status = s.bitcoinStatus;
  const networkLabel = networkName(status?.chain);
  const clientSigning = clientSigningAvailable(status, desktop);
  const bitcoinEnabled = bitcoinChoiceEnabled(status, desktop);
  const isBitcoin = s.form.transferType === "bitcoin";
  const busy = s.previewBusy || s.maxBusy || s.submitting;
  const tier = controller.selectedTier;
  const funds = s.funds !== null && s.funds.fingerprint === controller.fingerprint() ? s.funds : null;
  const prefix = isBitcoinNetwork(status?.configuredNetwork) ? NETWORK_FACTS[status.configuredNetwork].addressPrefix : "bitcoin";
  const placeholder = isBitcoin
    ? `${prefix}q... (${t("txNetworkAddress", { network: networkLabel })})`
    : `umbra1... (${t("txPrivateAddress")})`;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void controller.preview();
  };
  const [currency, setCurrency] = useState<string>("BTC");
  const btcEntry = useBtcEntry(s.form.amount, (amount) => controller.edit({ amount }));
  const fiatEntry = useFiatEntry(currency, (amount) => controller.edit({ amount }));
  const amountEntry = currency === "BTC" ? btcEntry : fiatEntry;
  const amountRefusal = amountEntry.refusal;
  const balances = useKnownBalances(controller.walletId);
  const network = isBitcoinNetwork(status?.configuredNetwork) ? status.configuredNetwork : undefined;
  const feedback: FormFeedback = formFeedback({
    transferType: s.form.transferType,
    recipient: s.form.recipient,
    amount: s.form.amount,
    network,
    spendableSats: spendableLimit(s.form.transferType, s.fundingSource === "mainnet-only", balances.privateSats, balances.bitcoinSats),
    ...(amountRefusal === null ? {} : { amountRefusal }),
  });
  const blocked = feedback.recipient !== null || feedback.amount !== null;
  useEffect(() => controller.setInputBlocked(blocked), [controller, blocked]);
  const recipientPause = useFieldPause(s.form.recipient);
  // A refused text holds no amount: what the field shows, too, is a new value
  // to pause on (a currency chosen on an empty field is none).
  const amountPause = useFieldPause(`${s.form.amount}\n${amountEntry.text}`);
  const recipientMessage =
    recipientPause.show && feedback.recipient !== null ? fieldMessageText(feedback.recipient, locale, t) : s.recipientError === null ? null : sendMessageText(s.recipientError, locale);
  const amountMessage = amountPause.show && feedback.amount !== null ? fieldMessageText(feedback.amount, locale, t) : undefined;
  const canPreview = controller.canPreview() && !blocked;
  const reason = canPreview || funds !== null || busy
    ? undefined
    : previewReason({
        transferType: s.form.transferType,
        recipient: s.form.recipient,
        amountText: amountEntry.text,
        feedback,
        policyLoaded: s.policy !== null,
        network,
      });
  const available =
    isBitcoin && !clientSigning && balances.bitcoinSats !== undefined
      ? t("txAvailable", { amount: formatBtc(locale, balances.bitcoinSats) })
      : undefined;
  return (
    <form onSubmit={submit} className={`${CARD} flex flex-col gap-5`} aria-label={t("txSendValue")} noValidate>
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 font-medium">{t("txTransferNetwork")}</legend>
        <div className="grid gap-3 md:grid-cols-2">
          <button
            type="button"
            aria-pressed={!isBitcoin}
            className={`${choice} border-line`}
            disabled={busy}
            onClick={() => controller.edit({ transferType: "private" })}
          >
            <span className="flex items-center gap-2 font-medium">
              <Shield aria-hidden="true" className="h-4 w-4 text-accent" />
              {t("txOmbrevalePrivate")}
            </span>
            <span className="text-sm text-fg-muted">{t("txPrivateChoiceDescription")}</span>
          </button>
          <button
            type="button"
            aria-pressed={isBitcoin}
            className={`${choice} border-line`}
            disabled={busy || !bitcoinEnabled}
            onClick={() => controller.edit({ transferType: "bitcoin" })}
          >
            <span className="flex items-center gap-2 font-medium">
              <Bitcoin aria-hidden="true" className="h-4 w-4 text-accent" />
              {t("txExternalBitcoin", { network: networkLabel })}
            </span>
            <span className="text-sm text-fg-muted">
              {status === null
                ? t("txStatusUnverified")
                : t(clientSigning ? "txClientOwnedFunds" : "txRealTransaction", { network: networkLabel.toLowerCase() })}
            </span>
          </button>
        </div>
      </fieldset>

      {isBitcoin && clientSigning && (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 font-medium">{t("txFundingSource")}</legend>
          <div className="grid gap-3 md:grid-cols-2">
            {(["private-first", "mainnet-only"] as const).map((source) => (
              <button
                key={source}
                type="button"
                aria-pressed={s.fundingSource === source}
                className={`${choice} border-line`}
                disabled={busy}
                onClick={() => controller.setFundingSource(source)}
              >
                <span className="font-medium">
                  {t(source === "private-first" ? "txPrivateFirst" : "txMainnetOnly", { network: bitcoinNetworkShortName(network) })}
                </span>
                <span className="text-sm text-fg-muted">
                  {t(source === "private-first" ? "txPrivateFirstDescription" : "txMainnetOnlyDescription", {
                    network: bitcoinNetworkShortName(network),
                  })}
                </span>
              </button>
            ))}
          </div>
        </fieldset>
      )}

      <div className="flex flex-col gap-2">
        <label htmlFor="send-recipient" className="font-medium">
          {t("txRecipientAddress")}
        </label>
        <input
          id="send-recipient"
          className={`${INPUT} font-mono`}
          dir="ltr"
          autoComplete="off"
          spellCheck={false}
          placeholder={placeholder}
          value={s.form.recipient}
          aria-invalid={recipientMessage !== null}
          aria-describedby={recipientMessage === null ? undefined : "send-recipient-error"}
          onChange={(event) => controller.edit({ recipient: event.target.value })}
          onBlur={recipientPause.onBlur}
        />
        {recipientMessage !== null && (
          <p id="send-recipient-error" className={ERROR_LINE} dir="auto">
            {recipientMessage}
          </p>
        )}
        <ContactPicker
          kind={isBitcoin ? "bitcoin" : "private"}
          network={status?.configuredNetwork}
          recipient={s.form.recipient}
          sendBusy={busy || s.dialog !== null}
          onChoose={(address) => controller.pickRecipient(address)}
        />
      </div>

      <AmountField
        amount={s.form.amount}
        btc={btcEntry}
        fiat={fiatEntry}
        currency={currency}
        onCurrency={setCurrency}
        onBlur={amountPause.onBlur}
        {...(amountMessage === undefined ? {} : { message: amountMessage })}
        {...(available === undefined ? {} : { available })}
        max={
          isBitcoin
            ? { label: t("txMaximumLabel"), text: t("txMaximum"), disabled: busy || !clientSigning, onClick: () => void controller.max() }
            : undefined
        }
      />

      {isBitcoin ? (
        <div className="flex flex-col gap-2 text-sm text-fg-muted">
          <p>{t("txBitcoinFeePolicy")}</p>
          <p>{t(clientSigning ? "txEnvelopeFixes" : "txCoreCalculates", { network: networkLabel })}</p>
        </div>
      ) : (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 font-medium">{t("txServiceFeeTier")}</legend>
          {tier !== undefined && (
            <p className="text-sm text-fg-muted">
              {t("txTierSummary", {
                name: tierNameText(tier.id, t),
                // The selected tier's percent is the one its quote charges, as the preview will show it.
                percent: formatPercent(locale, controller.tierPercent(tier), CHARGED_PERCENT_DIGITS),
                window: tierWindowText(tierWindow(tier), locale, t),
              })}
            </p>
          )}
          <div className="flex flex-wrap gap-2">
            {controller.tiers.map((offered) => (
              <button
                key={offered.id}
                type="button"
                aria-pressed={offered.id === tier?.id}
                className={`${SECONDARY_BUTTON} aria-pressed:border-accent`}
                disabled={busy}
                onClick={() => controller.edit({ feeTierId: offered.id })}
              >
                <span className="block font-medium">{tierNameText(offered.id, t)}</span>
                <span className="block text-xs">
                  {formatPercent(locale, controller.tierPercent(offered), CHARGED_PERCENT_DIGITS)} · {tierWindowText(tierWindow(offered), locale, t)}
                </span>
              </button>
            ))}
          </div>
          {s.policy !== null && <FeeCapLine capGbpMinor={s.policy.serviceFeeCapGbpMinor} currency={currency} />}
          {s.policy !== null && <p className="text-xs text-fg-muted">{t("txFeeSeparate", { version: String(s.policy.version) })}</p>}
        </fieldset>
      )}

      <FundsLine controller={controller} funds={funds} />
      {s.holdReleasing && <HoldReleasingLine />}

      <div className="flex flex-col items-start gap-2">
        <button
          id="send-preview-transfer"
          type="submit"
          className={PRIMARY_BUTTON}
          disabled={!canPreview}
          aria-describedby={reason !== undefined ? "send-preview-reason" : funds !== null && !canPreview ? FUNDS_LINE_ID : undefined}
        >
          {t(funds?.state === "client-check" ? "txCheckSpendable" : "txPreviewTransfer")}
        </button>
        {reason !== undefined && (
          <p id="send-preview-reason" className="text-sm text-fg-muted">
            {formText(locale, reason)}
          </p>
        )}
      </div>
    </form>
  );
}

/**
 * The recorded route in progress. Without normal access the screen only
 * checks the original, so taking the route up or calling it off is
 * unavailable there, as on the status view.
 */
export function RouteProgressCase({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const { t } = useSendTexts();
  const progress = s.route === null ? undefined : routeProgress(s.route);
  return progress === undefined ? null : (
    <RouteProgressWithFiat
      progress={progress}
      {...(s.statusMessage === null ? {} : { statusMessage: s.statusMessage })}
      checking={s.checking}
      busy={s.routeBusy || controller.recoveryOnly}
      {...(controller.recoveryOnly ? { actionsUnavailable: t("txOnlyChecks") } : {})}
      onRefresh={() => void controller.checkOriginal()}
      onSendAnother={() => void controller.finish("/send")}
      onContinue={() => void controller.resumeOriginal()}
      onCancel={() => void controller.cancelOriginalRoute()}
      onViewActivity={() => void controller.finish("/activity")}
    />
  );
}

/** The route's progress, its amount also in the preferred currency when a usable rate is known. */
function RouteProgressWithFiat(props: Omit<ComponentProps<typeof RouteProgressView>, "fiatText">) {
  const { locale } = useSendTexts();
  const fiatText = fiatLineText(props.progress.amountSats, useRates(), locale);
  return <RouteProgressView {...props} {...(fiatText === undefined ? {} : { fiatText })} />;
}

/** The internal fee cap in the currency being entered (the preferred one while entering BTC), when the policy and both rates are known. */
function FeeCapLine({ capGbpMinor, currency: entered }: { readonly capGbpMinor: number | string | undefined; readonly currency: string }) {
  const { t, locale } = useSendTexts();
  const rates = useRates();
  const currency = entered === "BTC" ? rates.preferredCurrency : entered;
  const amount = feeCapText(capGbpMinor, rates.rateFor("GBP")?.rateMinorPerBtc, rates.rateFor(currency)?.rateMinorPerBtc, currency, locale);
  return amount === undefined ? null : <p className="text-xs text-fg-muted">{t("txFeeCap", { amount })}</p>;
}

const FUNDS_LINE_ID = "send-funds-line";

function FundsLine({ controller, funds }: { readonly controller: SendController; readonly funds: SendSnapshot["funds"] }) {
  const { t, locale } = useSendTexts();
  if (funds === null) {
    return null;
  }
  switch (funds.state) {
    case "checking":
      return (
        <p id={FUNDS_LINE_ID} role="status" className={INFO_LINE}>
          {t("txCheckingFunds")}
        </p>
      );
    case "client-check":
      return (
        <p id={FUNDS_LINE_ID} className={INFO_LINE}>
          {t("txClientCheckNotice")}
        </p>
      );
    case "ready":
      return (
        <p id={FUNDS_LINE_ID} className={INFO_LINE} data-funds="ready">
          {t("txFundsCheckPassed", { total: formatSats(locale, funds.quote?.totalRequiredSats ?? "") })}
        </p>
      );
    case "blocked":
      return (
        <div id={FUNDS_LINE_ID} className="flex flex-col items-start gap-2">
          {funds.fundsNoticeKind !== undefined ? (
            <button type="button" className={WARNING_LINE} onClick={() => controller.showFundsNotice()}>
              {t("txInsufficientFunds")} · {t("txViewFundsDetails")}
            </button>
          ) : (
            <p className={WARNING_LINE} dir="auto">
              {funds.message === undefined ? t("txBalancesCannotCover") : sendMessageText(funds.message, locale)}
            </p>
          )}
          <button type="button" className={SECONDARY_BUTTON} onClick={() => controller.retryFundsCheck()}>
            {t("txRetryFundsCheck")}
          </button>
        </div>
      );
  }
}

/** Beside the funds: a cancel of a hold of this wallet's funds is not answered yet. */
function HoldReleasingLine() {
  const { locale } = useSendTexts();
  return (
    <p role="status" className={WARNING_LINE} data-hold-releasing="">
      {cancelText(locale, "holdReleasing")}
    </p>
  );
}

/** The original route the user called off, and what went back to the private balance. */
export function RouteCancelledLine({ returnedSats }: { readonly returnedSats: string | null }) {
  const { locale } = useSendTexts();
  const text =
    returnedSats === null ? cancelText(locale, "routeCancelledUnknown") : cancelText(locale, "routeCancelled", { amount: formatSats(locale, returnedSats) });
  return (
    <p role="status" className={INFO_LINE} data-route-cancelled="">
      {text}
    </p>
  );
}

function Row({ label, children }: { readonly label: string; readonly children: ReactNode }) {
  return (
    <div className="flex flex-wrap justify-between gap-2 border-b border-line py-2 last:border-b-0">
      <dt className="text-fg-muted">{label}</dt>
      <dd className="text-end font-medium">{children}</dd>
    </div>
  );
}

function PreviewView({ controller, preview }: { readonly controller: SendController; readonly preview: PreparedPreview }) {
  const { t, locale } = useSendTexts();
  const approval = preview.kind === "bitcoinClient";
  const route = preview.route;
  const network = route !== undefined
    ? routeWords(locale, { direction: route.direction, privateContributionSats: route.split.kind === "split" ? route.split.privateSats : 0n })
    : approval
    ? preview.network === "mainnet"
      ? t("txRealBtcName", { network: networkName(preview.network) })
      : t("txTestNetworkName", { network: networkName(preview.network) })
    : t("txPrivateTransfer");
  const split = route === undefined ? "" : fundingSentence(locale, route.split, bitcoinNetworkShortName(preview.network));
  const balances = useKnownBalances(controller.walletId);
  const remainingSats = remainingBitcoinSats(preview, balances.bitcoinSats);
  const remaining = remainingSats === undefined ? t("txCalculatedAfterSettlement") : formatSats(locale, remainingSats);
  const tier = controller.tiers.find((offered) => offered.id === preview.selectedTierId);
  const tierWindowShown = tier === undefined ? preview.estimatedWindow : tierWindowText(tierWindow(tier), locale, t);
  const expiry = (at: number) => formatDateTime(locale, at, { hour: "2-digit", minute: "2-digit" });
  const window = settlementWindow(preview);
  let windowText: string | undefined;
  switch (window?.kind) {
    case undefined:
      windowText = undefined;
      break;
    case "resumed":
      windowText = routeText(locale, "estimatedWindow");
      break;
    case "approvalExpires":
      windowText = t("txApprovalExpires", { time: expiry(window.at) });
      break;
    case "awaitingConfirmation":
      windowText = t("txAwaitingConfirmation");
      break;
    case "tier":
      windowText = window.principalDelivery ? t("txPrincipalDelivery", { window: tierWindowShown }) : tierWindowShown;
      break;
  }
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-preview">
      <p className={INFO_LINE}>{t("txReviewNotice")}</p>
      <h2 id="send-preview" className="text-xl font-semibold">
        {t("txTransferDetails")}
      </h2>
      <dl className="flex flex-col">
        <Row label={t("txRecipient")}>
          <bdi className="break-all font-mono text-sm" dir="ltr">
            {preview.recipient}
          </bdi>
        </Row>
        <Row label={t("txNetwork")}>{network}</Row>
        {approval && preview.approvalExpiresAt !== null && (
          <Row label={t("txApprovalExpiry")}>
            {formatDateTime(locale, new Date(preview.approvalExpiresAt), { dateStyle: "medium", timeStyle: "short" })}
          </Row>
        )}
        {windowText !== undefined && (
          <Row label={t("txEstimatedSettlement")}>
            <span dir="auto">{windowText}</span>
          </Row>
        )}
        <Row label={t("txProcessingTier")}>
          {approval ? t("txBitcoinNetwork") : <span dir="auto">{tier === undefined ? preview.tierName : tierNameText(tier.id, t)}</span>}
        </Row>
        <Row label={t("txRecipientReceives")}>{formatSats(locale, preview.amountSats)}</Row>
        <Row label={approval ? t("txServiceFee") : `${t("txServiceFee")} (${formatPercent(locale, preview.feePercent, CHARGED_PERCENT_DIGITS)})`}>{formatSats(locale, preview.serviceFeeSats)}</Row>
        {(approval || preview.minerFeeSats !== "0") && (
          <Row label={approval ? t("txExactMinerFee") : t("txEstimatedMinerFee")}>{formatSats(locale, preview.minerFeeSats)}</Row>
        )}
        {approval && preview.changeSats !== null && <Row label={t("txChangeToWallet")}>{formatSats(locale, preview.changeSats)}</Row>}
        <Row label={t("txTotalDeducted")}>{formatSats(locale, preview.totalDeductedSats)}</Row>
        <Row label={t("txRemainingBalance")}>{remaining}</Row>
      </dl>
      {split !== "" && <p className="text-sm">{split}</p>}
      {route?.direction === "MAINNET_TO_PRIVATE" && (
        <p className="text-sm text-fg-muted">{t("txRouteCreditNote", { network: bitcoinNetworkName(preview.network) })}</p>
      )}
      {preview.kind === "private" && <p className="text-sm text-fg-muted">{t("txStaysPrivate")}</p>}
      <div className="flex flex-wrap gap-3">
        {route?.resumed === true ? (
          <button type="button" className={SECONDARY_BUTTON} onClick={() => controller.backToOriginal()}>
            {routeText(locale, "backToOriginal")}
          </button>
        ) : (
          <button type="button" className={SECONDARY_BUTTON} onClick={() => controller.backToEdit()}>
            {t("txBackToEdit")}
          </button>
        )}
        <button id="send-authorise" type="button" className={PRIMARY_BUTTON} onClick={() => void controller.openDialog()}>
          {t("txAuthoriseAndSign")}
        </button>
      </div>
    </section>
  );
}

export function AuthoriseDialog({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const { t, locale } = useSendTexts();
  const dialog = s.dialog;
  const password = useRef<HTMLInputElement>(null);
  const totp = useRef<HTMLInputElement>(null);
  const backup = useRef<HTMLInputElement>(null);
  useEffect(
    () => () => {
      // The fields never outlive the dialog.
      for (const field of [password.current, totp.current, backup.current]) {
        if (field !== null) {
          field.value = "";
        }
      }
    },
    [],
  );
  if (dialog === null) {
    return null;
  }
  const known = dialog.authenticator === "on" || dialog.authenticator === "off";
  // A refused or missing password marks its own field, which names the message.
  const wrongPassword = dialog.error?.key === "txIncorrectPassword" || dialog.error?.key === "txPasswordRequired";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    // Taken out of the fields before the confirm step starts.
    const values = [password.current?.value ?? "", totp.current?.value ?? "", backup.current?.value ?? ""] as const;
    for (const field of [password.current, totp.current, backup.current]) {
      if (field !== null) {
        field.value = "";
      }
    }
    void controller.confirm(...values);
  };
  return (
    <Modal
      title={t("txConfirmTransfer")}
      description={
        dialog.payout !== undefined
          ? routeText(locale, "dialogPayout")
          : t(dialog.kind === "private" ? "txDialogPrivate" : "txDialogBitcoin")
      }
      onDismiss={() => controller.closeDialog()}
    >
      {dialog.payout !== undefined && (
        <dl id="send-dialog-payout" className="flex flex-col">
          <Row label={t("txRecipient")}>
            <bdi className="break-all font-mono text-sm" dir="ltr">
              {dialog.payout.recipient}
            </bdi>
          </Row>
          <Row label={t("txRecipientAmountRow")}>
            {formatSats(locale, dialog.payout.amountSats)} <span className="text-fg-muted">{formatBtc(locale, BigInt(dialog.payout.amountSats))}</span>
          </Row>
        </dl>
      )}
      <form onSubmit={submit} className="flex flex-col gap-3" noValidate>
        <label htmlFor="send-password" className="font-medium">
          {t("txVaultPassword")}
        </label>
        <input
          id="send-password"
          ref={password}
          type="password"
          autoComplete="off"
          // eslint-disable-next-line jsx-a11y/no-autofocus -- the dialog exists to take this password
          autoFocus
          className={INPUT}
          disabled={dialog.busy}
          aria-invalid={wrongPassword}
          aria-describedby={wrongPassword ? "send-dialog-error" : undefined}
        />
        {dialog.authenticator === "on" && (
          <fieldset className="flex flex-col gap-2">
            <legend className="font-medium">{t("txAuthenticatorOrBackup")}</legend>
            <p className={MUTED}>{t("txAuthenticatorEnabled")}</p>
            <input
              id="send-totp"
              ref={totp}
              inputMode="numeric"
              autoComplete="one-time-code"
              aria-label={t("txTotpPlaceholder")}
              placeholder={t("txTotpPlaceholder")}
              className={INPUT}
              disabled={dialog.busy}
            />
            <input
              ref={backup}
              autoComplete="off"
              aria-label={t("txBackupPlaceholder")}
              placeholder={t("txBackupPlaceholder")}
              className={INPUT}
              disabled={dialog.busy}
            />
          </fieldset>
        )}
        {dialog.authenticator === "unknown" && <p className={WARNING_LINE}>{t("txTotpUnavailable")}</p>}
        {dialog.error !== null && (
          <p id="send-dialog-error" role="alert" className={ERROR_LINE} dir="auto">
            {dialogMessageText(dialog.error, locale, t)}
          </p>
        )}
        <div className="flex justify-end gap-3">
          <button type="button" className={SECONDARY_BUTTON} disabled={dialog.busy} onClick={() => controller.closeDialog()}>
            {t("txCancel")}
          </button>
          <button id="send-authorize" type="submit" className={PRIMARY_BUTTON} disabled={dialog.busy || !known}>
            {t("txAuthorize")}
          </button>
        </div>
      </form>
    </Modal>
  );
}

export function FundsNoticeDialog({
  notice,
  holdReleasing,
  onClose,
}: {
  readonly notice: FundsNotice;
  readonly holdReleasing: boolean;
  readonly onClose: () => void;
}) {
  const { t, locale } = useSendTexts();
  const btcOf = (sats: string | null) => noticeAmountText(sats, locale) ?? null;
  return (
    <Modal title={t("txInsufficientFunds")} description={t(notice.kind === "none" ? "txFundsNoticeNone" : "txFundsNoticeInsufficient")} onDismiss={onClose}>
      <dl className="flex flex-col">
        {notice.requested !== null && <Row label={t("txRequestedAmount")}>{btcOf(notice.requested)}</Row>}
        <Row label={t("txSpendableAtLastCheck")}>{btcOf(notice.available) ?? t("txExactAmountNotVerified")}</Row>
      </dl>
      {holdReleasing && <HoldReleasingLine />}
      <p className={MUTED}>{t("txFundsNoticeAdvice")}</p>
      <div className="flex justify-end">
        <button type="button" className={PRIMARY_BUTTON} onClick={onClose}>
          {t("txOk")}
        </button>
      </div>
    </Modal>
  );
}

export function StatusView({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const { t, locale } = useSendTexts();
  const recoveryOnly = controller.recoveryOnly;
  const stored = s.recordError ?? s.statusMessage;
  const message = stored === null ? t("txOriginalMustBeChecked") : shownMessage(stored, locale);
  // A message no dictionary holds stays in English (one built from the
  // payment's state or id, a check's reason, the service's own words).
  const english = stored !== null && message === stored;
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-status">
      <h2 id="send-status" className="flex items-center gap-2 text-xl font-semibold">
        <TriangleAlert aria-hidden="true" className="h-5 w-5 text-warning" />
        {t("txVerifyOriginal")}
      </h2>
      <p className={WARNING_LINE} dir="auto" lang={english ? "en" : undefined}>
        {message}
      </p>
      {s.record !== null && (
        <OperationLine label={t("txOperation")} id={s.record.operationId} />
      )}
      {s.record?.kind === "balanceRoute" && s.route !== null && (
        <RouteStatusDetails
          details={routeStatusDetails(s.route)}
          failedPreparation={isFailedPreparation(s.route)}
          continuation={isContinuation(s.route)}
          busy={s.routeBusy || recoveryOnly}
          onResume={() => void controller.resumeOriginal()}
          onCancel={() => void controller.cancelOriginalRoute()}
        />
      )}
      {recoveryOnly && s.record?.kind === "balanceRoute" && <p className={MUTED}>{t("txOnlyChecks")}</p>}
      {s.unreadableStores && <p className={MUTED}>{t("txUnreadableStores")}</p>}
      <div className="flex flex-wrap gap-3">
        {s.unreadableStores && (
          <button
            type="button"
            className={SECONDARY_BUTTON}
            onClick={() => {
              if (window.confirm(t("txConfirmSetAside"))) {
                controller.setAsideUnreadableStores();
              }
            }}
          >
            {t("txSetAsideRecords")}
          </button>
        )}
        {s.record !== null && (
          <button type="button" className={PRIMARY_BUTTON} onClick={() => void controller.checkOriginal()}>
            {t(recoveryOnly ? "txCheckExisting" : "txCheckOriginal")}
          </button>
        )}
        <Link href={WALLET_SETUP_PATH} className={`${SECONDARY_BUTTON} inline-block`}>
          {t("txAuthenticateAgain")}
        </Link>
        {!recoveryOnly && s.record !== null && (
          <button type="button" className={SECONDARY_BUTTON} onClick={() => void controller.finish("/send")}>
            {t("txSendAnother")}
          </button>
        )}
      </div>
      <p className={MUTED}>{t("txTimeoutNotice")}</p>
    </section>
  );
}

/** "Operation: " and the id: the label in the page's font and direction, the id isolated in its own. */
function OperationLine({ label, id }: { readonly label: string; readonly id: string }) {
  const [before, after] = aroundPlaceholder(label, "id");
  return (
    <p className="text-sm">
      {before}
      <bdi dir="ltr" className="break-all font-mono">
        {id}
      </bdi>
      {after}
    </p>
  );
}

function receiptHeading(receipt: Receipt, done: boolean, t: SendTranslate): string {
  if (done) {
    return t("txTransferSuccessful");
  }
  switch (receipt.direction) {
    case "MAINNET_TO_PRIVATE":
      return t("txBitcoinTransactionSent");
    case "PRIVATE_TO_MAINNET":
    case "MIXED_TO_MAINNET":
      return t("txBitcoinWithdrawalSent");
    case "MAINNET_TO_MAINNET":
      return t("txBitcoinSent");
    default:
      return t("txPrivateTransferSent");
  }
}

export function ReceiptView({
  controller,
  receipt,
  network,
}: {
  readonly controller: SendController;
  readonly receipt: Receipt;
  /** The configured Bitcoin network, when the service has said it. */
  readonly network: string | undefined;
}) {
  const { t, locale } = useSendTexts();
  const external = receipt.direction !== "PRIVATE_TO_PRIVATE";
  const credit = receipt.direction === "MAINNET_TO_PRIVATE";
  const status = receipt.status.toUpperCase();
  const done = status === "CONFIRMED" || status === "COMPLETED";
  const heading = receiptHeading(receipt, done, t);
  const badge = done ? t("txCompleted") : external ? t("txAwaitingConfirmation") : t("txProcessingPrivately");
  const text = credit
    ? done
      ? t("txPrivateCredited")
      : `${t("txBroadcastSuccess")} ${t("txWaitingCredit")}`
    : external
      ? t("txBroadcastSuccess")
      : t("txPrivateSubmitted");
  const maximum = receipt.authorisedMaximum === true;
  const amount = decimalSats(receipt.amountSats);
  // Until the service names the configured network, the contribution is named by the neutral word.
  const contributionNetwork = isBitcoinNetwork(network) ? bitcoinNetworkShortName(network) : overviewText(locale, "bitcoin");
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-receipt">
      <p className="text-sm uppercase text-fg-muted">{t("txTransferReceipt")}</p>
      <h2 id="send-receipt" className="text-2xl font-semibold">
        {heading}
      </h2>
      <p className="text-xl">
        {formatSats(locale, receipt.amountSats)} · {amount === undefined ? "" : formatBtc(locale, amount)}
      </p>
      <p>
        <span
          className={`rounded-full border px-3 py-1 text-sm ${done ? "border-success-line bg-success-surface text-success" : "border-info-line bg-info-surface text-info"}`}
        >
          {badge}
        </span>
      </p>
      <p className={MUTED}>{text}</p>
      <dl className="flex flex-col">
        <Row label={t("txRecipient")}>
          <bdi className="break-all font-mono text-sm" dir="ltr">
            {receipt.recipient}
          </bdi>
        </Row>
        <Row label={t("txTransferType")}>{routeWords(locale, receipt)}</Row>
        <Row label={credit ? t("txPrivateAmount") : t("txRecipientAmountRow")}>{formatSats(locale, receipt.amountSats)}</Row>
        <Row label={external ? t("txServiceFeeRow") : `${t("txServiceFeeRow")} / ${formatPercent(locale, receipt.feePercent, RECEIPT_PERCENT_DIGITS)}`}>
          {formatSats(locale, receipt.serviceFeeSats)}
        </Row>
        {external && <Row label={maximum ? t("txNetworkFeeReported") : t("txNetworkFee")}>{formatSats(locale, receipt.networkFeeSats)}</Row>}
        {receipt.privateContributionSats !== undefined && (
          <Row label={t("txPrivateContribution")}>{formatSats(locale, receipt.privateContributionSats)}</Row>
        )}
        {receipt.mainnetContributionSats !== undefined && (
          <Row label={t("txMainnetContribution", { network: contributionNetwork })}>{formatSats(locale, receipt.mainnetContributionSats)}</Row>
        )}
        <Row label={maximum ? t("txMaximumDebit") : t("txTotalDebit")}>{formatSats(locale, receipt.totalDebitSats)}</Row>
        <Row label={external ? t("txRouteReference") : t("txTransactionReference")}>
          <span className="break-all font-mono text-sm" dir="ltr">
            {receipt.reference}
          </span>
        </Row>
        {receipt.txid !== null && (
          <Row label={t("txBitcoinTxid")}>
            <span className="flex flex-wrap items-center justify-end gap-2">
              <span className="break-all font-mono text-sm" dir="ltr">
                {receipt.txid}
              </span>
              <CopyButton text={receipt.txid} />
            </span>
          </Row>
        )}
      </dl>
      <div className="flex flex-wrap gap-3">
        <button type="button" className={SECONDARY_BUTTON} onClick={() => void controller.finish("/activity")}>
          {t("txViewActivity")}
        </button>
        <button type="button" className={PRIMARY_BUTTON} onClick={() => void controller.finish("/send")}>
          {t("txSendAnother")}
        </button>
      </div>
    </section>
  );
}
