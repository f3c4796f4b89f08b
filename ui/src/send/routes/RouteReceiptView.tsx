// The receipt of a route whose Bitcoin payout reached the network, built only
// from a route whose figures add up (`routeWithdrawalReceipt`).
import { useLocale } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import { bitcoinNetworkName } from "../../payments/networks";
import type { RouteWithdrawalReceipt } from "./route-rules";
import { RouteDetailValue } from "./RouteDetailValue";
import type { RouteTextKey } from "./route-texts";
import { routeText } from "./route-texts";
import { withoutBidiControls } from "../../shared/outside-text";
import { PRIMARY_BUTTON, SECONDARY_BUTTON } from "../../security/ui/styles";

export interface RouteReceiptViewProps {
  readonly receipt: RouteWithdrawalReceipt;
  readonly checking: boolean;
  readonly onCheck: () => void;
  readonly onViewActivity: () => void;
  readonly onSendAnother: () => void;
  readonly onDone: () => void;
}

export function RouteReceiptView({ receipt, checking, onCheck, onViewActivity, onSendAnother, onDone }: RouteReceiptViewProps) {
  const { locale } = useLocale();
  const t = (key: RouteTextKey, values?: Readonly<Record<string, string>>) => routeText(locale, key, values);
  const sats = (value: bigint) => formatSats(locale, value);
  const rows: readonly { label: RouteTextKey; value: string; code?: boolean }[] = [
    { label: "rowRecipient", value: withoutBidiControls(receipt.recipient), code: true },
    { label: "rowRecipientAmount", value: sats(receipt.amountSats) },
    { label: "receiptServiceFee", value: sats(receipt.serviceFeeSats) },
    { label: "receiptNetworkFees", value: sats(receipt.networkFeeLimitSats) },
    { label: "receiptTotalDebit", value: sats(receipt.totalDebitLimitSats) },
    { label: "receiptNetwork", value: bitcoinNetworkName(receipt.network) },
    { label: "receiptTxid", value: receipt.txid, code: true },
    { label: "receiptOperation", value: receipt.operationId, code: true },
  ];
  return (
    <section aria-labelledby="route-receipt-heading" className="flex flex-col gap-4 rounded-lg border border-line bg-surface p-6 text-fg">
      <h2 id="route-receipt-heading" className="text-xl font-semibold">
        {t(receipt.confirmed ? "receiptConfirmedTitle" : "receiptBroadcastTitle")}
      </h2>
      <p className={receipt.confirmed ? "text-success" : "text-fg"}>
        {t(receipt.confirmed ? "receiptConfirmedText" : "receiptBroadcastText")}
      </p>
      <dl className="grid grid-cols-1 gap-x-4 gap-y-2 sm:grid-cols-[auto_1fr]">
        {rows.map((row) => (
          <div key={row.label} className="contents">
            <dt className="text-fg-muted">{t(row.label)}</dt>
            <RouteDetailValue value={row.value} code={row.code} />
          </div>
        ))}
      </dl>
      <div className="flex flex-wrap gap-2">
        {receipt.confirmed ? (
          <button type="button" className={PRIMARY_BUTTON} onClick={onDone}>
            {t("done")}
          </button>
        ) : (
          <button type="button" className={PRIMARY_BUTTON} onClick={onCheck} disabled={checking}>
            {checking ? t("checkingConfirmation") : t("checkConfirmation")}
          </button>
        )}
        <button type="button" className={SECONDARY_BUTTON} onClick={onViewActivity}>
          {t("viewActivity")}
        </button>
        <button type="button" className={SECONDARY_BUTTON} onClick={onSendAnother}>
          {t("sendAnother")}
        </button>
      </div>
    </section>
  );
}
