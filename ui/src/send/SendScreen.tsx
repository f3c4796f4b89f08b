// The Send screen: the controller's snapshot drawn as its views. Everything
// the service or the user supplied is rendered as text.
import { useQueryClient } from "@tanstack/react-query";
import { Bitcoin, Shield, TriangleAlert } from "lucide-react";
import type { FormEvent, ReactNode } from "react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { Link, useLocation, useSearch } from "wouter";

import { inDesktopShell } from "../api/desktop-shell";
import { ContactPicker } from "../contacts";
import { useAccess } from "../gates/access/access-context";
import { satsToBtcText } from "../payments/amounts";
import { NETWORK_FACTS, isBitcoinNetwork } from "../payments/networks";
import { CARD, ERROR_LINE, INFO_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON, WARNING_LINE } from "../security/ui/styles";
import { Modal } from "../security/ui/Modal";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { useToastStore } from "../shell/toast-context";
import { WALLET_SETUP_PATH } from "../shell/routes";
import { decimalSats } from "./checks/sats";
import { englishTierName, englishTierWindow } from "./send-rules";
import type { FundsNotice, PreparedPreview, Receipt, SendSnapshot } from "./send-controller";
import { bitcoinChoiceEnabled, clientSigningAvailable, SendController } from "./send-controller";
import { pageSendEnvironment } from "./send-page-env";
import type { ScreenHooks } from "./send-page-env";
import { dialogMessageText, screenText as t } from "./send-screen-texts";
import { sendView } from "./send-view";

const choice =
  "flex w-full flex-col gap-1 rounded-lg border p-3 text-start disabled:opacity-50 aria-pressed:border-accent aria-pressed:bg-surface-raised";

function networkName(network: string | undefined): string {
  return isBitcoinNetwork(network) ? NETWORK_FACTS[network].displayName : "Network";
}

function sats(text: string): string {
  return t("sats", { amount: text });
}

function useController(): SendController | null {
  const walletId = useWalletSessionIdentity();
  const access = useAccess();
  const recoveryOnly = inDesktopShell() && !access.normalAccess;
  const search = useSearch();
  const [, navigate] = useLocation();
  const queryClient = useQueryClient();
  const toasts = useToastStore();
  const hooks = useRef<ScreenHooks>(null as unknown as ScreenHooks);
  hooks.current = {
    isNormalAccessCurrent: access.isNormalAccessCurrent,
    navigate,
    toast: (title, description) => toasts.show({ title, description }),
    refreshQueries: () => void queryClient.invalidateQueries(),
  };
  const identity = `${walletId ?? "locked"}:${String(recoveryOnly)}:${String(access.permissionKey)}:${search}`;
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
  const controller = useController();
  const s = useSnapshot(controller);
  return (
    <div lang="en" dir="ltr" className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-3xl font-semibold">{t("title")}</h1>
        <p className="text-fg-muted">{t("subtitle")}</p>
      </header>
      {controller !== null && s !== null && <SendBody controller={controller} s={s} />}
    </div>
  );
}

function SendBody({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  switch (sendView(s, controller.recoveryOnly)) {
    case "loading":
      return <LoadingView />;
    case "unavailable":
      return (
        <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="send-unavailable">
          <h2 id="send-unavailable" className="text-xl font-semibold">
            {t("unavailableTitle")}
          </h2>
          <p>{t("unavailableBody")}</p>
          <p className={MUTED}>{t("unavailableNote")}</p>
        </section>
      );
    case "watchOnly":
      return (
        <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="send-watch">
          <h2 id="send-watch" className="text-xl font-semibold">
            {t("watchTitle")}
          </h2>
          <p className={MUTED}>{t("watchBody")}</p>
          <div>
            <Link href="/receive" className={`${PRIMARY_BUTTON} inline-block`}>
              {t("goToReceive")}
            </Link>
          </div>
        </section>
      );
    case "status":
      return <StatusView controller={controller} s={s} />;
    case "receipt":
      return s.receipt === null ? null : <ReceiptView controller={controller} receipt={s.receipt} />;
    case "form":
      return (
        <>
          {s.phase === "preview" && s.preview !== null ? (
            <PreviewView controller={controller} preview={s.preview} />
          ) : (
            <ComposeForm controller={controller} s={s} />
          )}
          {s.dialog !== null && <AuthoriseDialog controller={controller} s={s} />}
          {s.fundsNotice !== null && <FundsNoticeDialog notice={s.fundsNotice} onClose={() => controller.closeFundsNotice()} />}
        </>
      );
  }
}

function LoadingView() {
  return (
    <section role="status" className={`${CARD} flex flex-col gap-2`}>
      <h2 className="text-xl font-semibold">{t("loadingTitle")}</h2>
      <p className={MUTED}>{t("loadingBody")}</p>
      <p className={WARNING_LINE}>{t("loadingWarning")}</p>
    </section>
  );
}

function ComposeForm({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const desktop = inDesktopShell();
  const status = s.bitcoinStatus;
  const network = networkName(status?.chain);
  const clientSigning = clientSigningAvailable(status, desktop);
  const bitcoinEnabled = bitcoinChoiceEnabled(status, desktop);
  const isBitcoin = s.form.transferType === "bitcoin";
  const busy = s.previewBusy || s.maxBusy || s.submitting;
  const tier = controller.selectedTier;
  const funds = s.funds !== null && s.funds.fingerprint === controller.fingerprint() ? s.funds : null;
  const prefix = isBitcoinNetwork(status?.configuredNetwork) ? NETWORK_FACTS[status.configuredNetwork].addressPrefix : "bitcoin";
  const placeholder = isBitcoin ? `${prefix}q... (${network} Address)` : "umbra1... (Private Address)";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void controller.preview();
  };
  return (
    <form onSubmit={submit} className={`${CARD} flex flex-col gap-5`} aria-label={t("title")} noValidate>
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-2 font-medium">{t("transferNetwork")}</legend>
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
              {t("privateChoice")}
            </span>
            <span className="text-sm text-fg-muted">{t("privateChoiceBody")}</span>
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
              {t("bitcoinChoice", { network })}
            </span>
            <span className="text-sm text-fg-muted">
              {status === null
                ? t("bitcoinUnverified")
                : t(clientSigning ? "bitcoinClientBody" : "bitcoinCoreBody", { network: network.toLowerCase() })}
            </span>
          </button>
        </div>
      </fieldset>

      {isBitcoin && clientSigning && (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 font-medium">{t("fundingSource")}</legend>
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
                <span className="font-medium">{t(source === "private-first" ? "privateFirst" : "mainnetOnly")}</span>
                <span className="text-sm text-fg-muted">{t(source === "private-first" ? "privateFirstBody" : "mainnetOnlyBody")}</span>
              </button>
            ))}
          </div>
        </fieldset>
      )}

      <div className="flex flex-col gap-2">
        <label htmlFor="send-recipient" className="font-medium">
          {t("recipientAddress")}
        </label>
        <input
          id="send-recipient"
          className={`${INPUT} font-mono`}
          dir="ltr"
          autoComplete="off"
          spellCheck={false}
          placeholder={placeholder}
          value={s.form.recipient}
          aria-invalid={s.recipientError !== null}
          aria-describedby={s.recipientError === null ? undefined : "send-recipient-error"}
          onChange={(event) => controller.edit({ recipient: event.target.value })}
        />
        {s.recipientError !== null && (
          <p id="send-recipient-error" className={ERROR_LINE} dir="auto">
            {s.recipientError}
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

      <div className="flex flex-col gap-2">
        <label htmlFor="send-amount" className="font-medium">
          {t("recipientAmount")}
        </label>
        <div className="flex gap-2">
          <input
            id="send-amount"
            className={INPUT}
            dir="ltr"
            type="number"
            inputMode="decimal"
            step="0.00000001"
            min="0"
            autoComplete="off"
            value={s.form.amount}
            onChange={(event) => controller.edit({ amount: event.target.value })}
          />
          <span className="self-center text-sm text-fg-muted" lang="en" dir="ltr">
            BTC
          </span>
          {isBitcoin && (
            <button
              type="button"
              className={SECONDARY_BUTTON}
              aria-label={t("maximumLabel")}
              disabled={busy || !clientSigning}
              onClick={() => void controller.max()}
            >
              {t("maximum")}
            </button>
          )}
        </div>
      </div>

      {isBitcoin ? (
        <div className="flex flex-col gap-2 text-sm text-fg-muted">
          <p>{t("bitcoinFeeNote")}</p>
          <p>{t(clientSigning ? "envelopeNote" : "coreFeeNote", { network })}</p>
        </div>
      ) : (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 font-medium">{t("serviceFeeTier")}</legend>
          {tier !== undefined && (
            <p className="text-sm text-fg-muted">
              {t("tierLine", { name: englishTierName(tier), percent: tier.feePercent, window: englishTierWindow(tier) })}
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
                <span className="block font-medium">{englishTierName(offered)}</span>
                <span className="block text-xs">
                  {offered.feePercent}% · {englishTierWindow(offered)}
                </span>
              </button>
            ))}
          </div>
          {s.policy !== null && <p className="text-xs text-fg-muted">{t("policyLine", { version: String(s.policy.version) })}</p>}
        </fieldset>
      )}

      <FundsLine controller={controller} funds={funds} />

      <div>
        <button type="submit" className={PRIMARY_BUTTON} disabled={!controller.canPreview()}>
          {t(funds?.state === "client-check" ? "checkSpendable" : "previewTransfer")}
        </button>
      </div>
    </form>
  );
}

function FundsLine({ controller, funds }: { readonly controller: SendController; readonly funds: SendSnapshot["funds"] }) {
  if (funds === null) {
    return null;
  }
  switch (funds.state) {
    case "checking":
      return (
        <p role="status" className={INFO_LINE}>
          {t("checking")}
        </p>
      );
    case "client-check":
      return <p className={INFO_LINE}>{t("clientCheck")}</p>;
    case "ready":
      return <p className={INFO_LINE}>{t("ready", { total: funds.quote?.totalRequiredSats ?? "" })}</p>;
    case "blocked":
      return (
        <div className="flex flex-col items-start gap-2">
          {funds.fundsNoticeKind !== undefined ? (
            <button type="button" className={WARNING_LINE} onClick={() => controller.showFundsNotice()}>
              {t("insufficient")} · {t("viewFunds")}
            </button>
          ) : (
            <p className={WARNING_LINE} dir="auto">
              {funds.message ?? t("blockedDefault")}
            </p>
          )}
          <button type="button" className={SECONDARY_BUTTON} onClick={() => controller.retryFundsCheck()}>
            {t("retryFunds")}
          </button>
        </div>
      );
  }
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
  const approval = preview.kind === "bitcoinClient";
  const network = approval
    ? preview.network === "mainnet"
      ? t("realBtc", { network: networkName(preview.network) })
      : t("testNetwork", { network: networkName(preview.network) })
    : t("privateTransfer");
  const remaining = approval && preview.changeSats !== null ? sats(preview.changeSats) : t("afterSettlement");
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-preview">
      <p className={INFO_LINE}>{t("reviewNotice")}</p>
      <h2 id="send-preview" className="text-xl font-semibold">
        {t("transferDetails")}
      </h2>
      <dl className="flex flex-col">
        <Row label={t("recipient")}>
          <bdi className="break-all font-mono text-sm" dir="ltr">
            {preview.recipient}
          </bdi>
        </Row>
        <Row label={t("network")}>{network}</Row>
        {approval && preview.approvalExpiresAt !== null && (
          <Row label={t("approvalExpiry")}>{new Date(preview.approvalExpiresAt).toLocaleString()}</Row>
        )}
        {!approval && (
          <Row label={t("estimatedSettlement")}>
            <span dir="auto">{t("principalDelivery", { window: preview.estimatedWindow })}</span>
          </Row>
        )}
        <Row label={t("processingTier")}>{approval ? t("bitcoinNetwork") : <span dir="auto">{preview.tierName}</span>}</Row>
        <Row label={t("recipientReceives")}>{sats(preview.amountSats)}</Row>
        <Row label={approval ? t("serviceFee") : `${t("serviceFee")} (${String(preview.feePercent)}%)`}>{sats(preview.serviceFeeSats)}</Row>
        {(approval || preview.minerFeeSats !== "0") && (
          <Row label={approval ? t("exactMinerFee") : t("estimatedMinerFee")}>{sats(preview.minerFeeSats)}</Row>
        )}
        {approval && preview.changeSats !== null && <Row label={t("change")}>{sats(preview.changeSats)}</Row>}
        <Row label={t("totalDeducted")}>{sats(preview.totalDeductedSats)}</Row>
        <Row label={t("remainingBalance")}>{remaining}</Row>
      </dl>
      {!approval && <p className="text-sm text-fg-muted">{t("privateStays")}</p>}
      <div className="flex flex-wrap gap-3">
        <button type="button" className={SECONDARY_BUTTON} onClick={() => controller.backToEdit()}>
          {t("backToEdit")}
        </button>
        <button type="button" className={PRIMARY_BUTTON} onClick={() => void controller.openDialog()}>
          {t("authorise")}
        </button>
      </div>
    </section>
  );
}

function AuthoriseDialog({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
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
      title={t("confirmTitle")}
      description={t(dialog.kind === "private" ? "confirmPrivate" : "confirmBitcoin")}
      onDismiss={() => controller.closeDialog()}
    >
      <form onSubmit={submit} className="flex flex-col gap-3" noValidate>
        <label htmlFor="send-password" className="font-medium">
          {t("vaultPassword")}
        </label>
        {/* eslint-disable-next-line jsx-a11y/no-autofocus -- the dialog exists to take this password */}
        <input id="send-password" ref={password} type="password" autoComplete="off" autoFocus className={INPUT} disabled={dialog.busy} />
        {dialog.authenticator === "on" && (
          <fieldset className="flex flex-col gap-2">
            <legend className="font-medium">{t("authenticatorCode")}</legend>
            <p className={MUTED}>{t("authenticatorOn")}</p>
            <input
              ref={totp}
              inputMode="numeric"
              autoComplete="one-time-code"
              aria-label={t("totpPlaceholder")}
              placeholder={t("totpPlaceholder")}
              className={INPUT}
              disabled={dialog.busy}
            />
            <input
              ref={backup}
              autoComplete="off"
              aria-label={t("backupPlaceholder")}
              placeholder={t("backupPlaceholder")}
              className={INPUT}
              disabled={dialog.busy}
            />
          </fieldset>
        )}
        {dialog.authenticator === "unknown" && <p className={WARNING_LINE}>{t("authenticatorUnknown")}</p>}
        {dialog.error !== null && (
          <p role="alert" className={ERROR_LINE} dir="auto">
            {dialogMessageText(dialog.error)}
          </p>
        )}
        <div className="flex justify-end gap-3">
          <button type="button" className={SECONDARY_BUTTON} disabled={dialog.busy} onClick={() => controller.closeDialog()}>
            {t("cancel")}
          </button>
          <button type="submit" className={PRIMARY_BUTTON} disabled={dialog.busy || !known}>
            {t("authorize")}
          </button>
        </div>
      </form>
    </Modal>
  );
}

function btcOf(text: string | null): string | null {
  const value = decimalSats(text);
  return value === undefined ? null : `${satsToBtcText(value)} BTC`;
}

function FundsNoticeDialog({ notice, onClose }: { readonly notice: FundsNotice; readonly onClose: () => void }) {
  return (
    <Modal title={t("fundsTitle")} description={t(notice.kind === "none" ? "fundsNone" : "fundsShort")} onDismiss={onClose}>
      <dl className="flex flex-col">
        {notice.requested !== null && <Row label={t("requested")}>{btcOf(notice.requested)}</Row>}
        <Row label={t("spendable")}>{btcOf(notice.available) ?? t("notVerified")}</Row>
      </dl>
      <p className={MUTED}>{t("fundsAdvice")}</p>
      <div className="flex justify-end">
        <button type="button" className={PRIMARY_BUTTON} onClick={onClose}>
          {t("ok")}
        </button>
      </div>
    </Modal>
  );
}

function StatusView({ controller, s }: { readonly controller: SendController; readonly s: SendSnapshot }) {
  const recoveryOnly = controller.recoveryOnly;
  const message = s.recordError ?? s.statusMessage ?? t("originalBlocks");
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-status">
      <h2 id="send-status" className="flex items-center gap-2 text-xl font-semibold">
        <TriangleAlert aria-hidden="true" className="h-5 w-5 text-warning" />
        {t("verifyTitle")}
      </h2>
      <p className={WARNING_LINE} dir="auto">
        {message}
      </p>
      {s.record !== null && (
        <p className="break-all font-mono text-sm" dir="ltr">
          {t("operation", { id: s.record.operationId })}
        </p>
      )}
      <div className="flex flex-wrap gap-3">
        {s.record !== null && (
          <button type="button" className={PRIMARY_BUTTON} onClick={() => void controller.checkOriginal()}>
            {t(recoveryOnly ? "checkExisting" : "checkOriginal")}
          </button>
        )}
        <Link href={WALLET_SETUP_PATH} className={`${SECONDARY_BUTTON} inline-block`}>
          {t("authenticateAgain")}
        </Link>
        {!recoveryOnly && s.record !== null && (
          <button type="button" className={SECONDARY_BUTTON} onClick={() => void controller.finish("/send")}>
            {t("sendAnother")}
          </button>
        )}
      </div>
      <p className={MUTED}>{t("timeoutNote")}</p>
    </section>
  );
}

function ReceiptView({ controller, receipt }: { readonly controller: SendController; readonly receipt: Receipt }) {
  const external = receipt.direction.endsWith("_TO_MAINNET");
  const status = receipt.status.toUpperCase();
  const done = status === "CONFIRMED" || status === "COMPLETED";
  const heading = done ? t("transferSuccessful") : external ? t("bitcoinSent") : t("privateSent");
  const badge = done ? t("completed") : external ? t("awaitingBitcoin") : t("processingPrivately");
  const amount = decimalSats(receipt.amountSats);
  return (
    <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="send-receipt">
      <p className="text-sm uppercase text-fg-muted">{t("receiptEyebrow")}</p>
      <h2 id="send-receipt" className="text-2xl font-semibold">
        {heading}
      </h2>
      <p className="text-xl">
        {sats(receipt.amountSats)} · <span dir="ltr">{amount === undefined ? "" : `${satsToBtcText(amount)} BTC`}</span>
      </p>
      <p>
        <span className="rounded-full border border-success-line bg-success-surface px-3 py-1 text-sm text-success">{badge}</span>
      </p>
      <p className={MUTED}>{external ? t("broadcast") : t("privateSubmitted")}</p>
      <dl className="flex flex-col">
        <Row label={t("recipient")}>
          <bdi className="break-all font-mono text-sm" dir="ltr">
            {receipt.recipient}
          </bdi>
        </Row>
        <Row label={t("transferType")}>{external ? t("routeBitcoin") : t("routePrivate")}</Row>
        <Row label={t("recipientAmount")}>{sats(receipt.amountSats)}</Row>
        <Row label={external ? t("serviceFee") : `${t("serviceFee")} / ${receipt.feePercent.toFixed(2)}%`}>{sats(receipt.serviceFeeSats)}</Row>
        {external && <Row label={t("bitcoinFee")}>{sats(receipt.networkFeeSats)}</Row>}
        <Row label={t("totalDebit")}>{sats(receipt.totalDebitSats)}</Row>
        <Row label={external ? t("routeReference") : t("transactionReference")}>
          <span className="break-all font-mono text-sm" dir="ltr">
            {receipt.reference}
          </span>
        </Row>
        {receipt.txid !== null && (
          <Row label={t("txid")}>
            <span className="break-all font-mono text-sm" dir="ltr">
              {receipt.txid}
            </span>
          </Row>
        )}
      </dl>
      <div className="flex flex-wrap gap-3">
        <button type="button" className={SECONDARY_BUTTON} onClick={() => void controller.finish("/activity")}>
          {t("viewActivity")}
        </button>
        <button type="button" className={PRIMARY_BUTTON} onClick={() => void controller.finish("/send")}>
          {t("sendAnother")}
        </button>
      </div>
    </section>
  );
}
