// A route's lines in the "Verify the original payment" view, with the resume
// and cancel actions its state allows.
import { progressStateText } from "../../activity/progress-state-name";
import { useLocale } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import type { RouteStatusDetails as Details } from "./route-rules";
import type { RouteTextKey } from "./route-texts";
import { routeText } from "./route-texts";
import { isolatedOutsideText } from "../../shared/outside-text";
import { SECONDARY_BUTTON } from "../../security/ui/styles";

export interface RouteStatusDetailsProps {
  readonly details: Details;
  /** "PRIVATE_TO_MAINNET" at "CREATED": the cancel returns to Send. */
  readonly failedPreparation: boolean;
  /** True when the next signature is the payout's. */
  readonly continuation: boolean;
  readonly busy: boolean;
  readonly onResume: () => void;
  readonly onCancel: () => void;
}

export function RouteStatusDetails({ details, failedPreparation, continuation, busy, onResume, onCancel }: RouteStatusDetailsProps) {
  const { locale } = useLocale();
  const t = (key: RouteTextKey, values?: Readonly<Record<string, string>>) => routeText(locale, key, values);
  return (
    <div id="route-status-details" className="flex flex-col gap-2 text-fg">
      <p>{t("statusLine", { state: progressStateText(details.state, locale) })}</p>
      <p dir="auto" className="break-all">
        {t("recipientLine", { recipient: isolatedOutsideText(details.destination) })}
      </p>
      <p>{t("amountsLine", { amount: formatSats(locale, details.amountSats), total: formatSats(locale, details.totalDebitSats) })}</p>
      {details.reservedPrivateSats === undefined ? null : <p>{t("reservedLine", { sats: formatSats(locale, details.reservedPrivateSats) })}</p>}
      <div className="flex flex-wrap gap-2">
        {details.resumable ? (
          <button type="button" className={SECONDARY_BUTTON} onClick={onResume} disabled={busy}>
            {t(continuation ? "continueOriginal" : "resumeOriginal")}
          </button>
        ) : null}
        {details.cancellable ? (
          <button type="button" className={SECONDARY_BUTTON} onClick={onCancel} disabled={busy}>
            {t(failedPreparation ? "cancelFailedPreparation" : "cancelUnsigned")}
          </button>
        ) : null}
      </div>
      {details.fundingSpent ? <p className="text-sm text-fg-muted">{t("fundingFeeSpent")}</p> : null}
    </div>
  );
}
