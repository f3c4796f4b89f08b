// The amount of a payment, typed in BTC or in one of the fiat currencies,
// always as text in the interface locale's way of writing numbers; a fiat
// amount is converted to BTC at the indicative market rate.
import { formatBtc, formatDateTime, formatSats } from "../i18n/numbers";
import { btcTextToSats } from "../payments/amounts";
import { fiatLineText } from "../payments/fiat-line";
import { useRates } from "../payments/rates";
import { ERROR_LINE, INPUT, SECONDARY_BUTTON } from "../security/ui/styles";
import type { AmountEntry, FiatEntry } from "./amount-entry";
import { usableRate } from "./amount-entry";
import { useSendTexts } from "./texts/send-texts";

// The field takes the row; the currency choice keeps its own width.
const FIELD = `${INPUT.replace("w-full", "min-w-0 flex-1")}`;
const CHOICE = `${INPUT.replace("w-full", "w-28 shrink-0")}`;

export const FIAT_CODES = ["EUR", "USD", "JPY", "CNY", "CAD", "CHF", "AUD", "INR", "BRL", "NZD", "SGD", "KRW"] as const;

export const AMOUNT_MESSAGE_ID = "send-amount-error";

export interface AmountFieldProps {
  readonly amount: string;
  readonly btc: AmountEntry;
  readonly fiat: FiatEntry;
  /** "BTC" or the fiat currency being entered. */
  readonly currency: string;
  readonly onCurrency: (currency: string) => void;
  /** The field's message, already in the user's language; shown under it. */
  readonly message?: string;
  readonly onBlur?: () => void;
  /** The "Available {amount}" text beside the label, when it is shown. */
  readonly available?: string;
  readonly max?: { readonly label: string; readonly text: string; readonly disabled: boolean; readonly onClick: () => void };
}

export function AmountField({ amount, btc, fiat, currency, onCurrency, message, onBlur, available, max }: AmountFieldProps) {
  const { t, locale } = useSendTexts();
  const rates = useRates();
  const inFiat = currency !== "BTC";
  const rate = rates.rateFor(inFiat ? currency : rates.preferredCurrency);
  const entry = inFiat ? fiat : btc;

  const choose = (next: string) => {
    onCurrency(next);
    if (next !== "BTC") {
      fiat.show(amount, next);
    }
  };

  const sats = btcTextToSats(amount);
  const time = rate === undefined ? "" : formatDateTime(locale, new Date(rate.timestamp), { hour: "2-digit", minute: "2-digit" });
  let line: string;
  if (!usableRate(rate) || rates.ratesUnavailable) {
    line = t("txFiatUnavailable");
  } else {
    const value = inFiat
      ? sats === undefined
        ? ""
        : `${formatBtc(locale, sats)} · ${formatSats(locale, sats)}`
      : sats === undefined
        ? ""
        : t("txIndicative", { amount: fiatLineText(sats, rates, locale) ?? "" });
    const updated = t("txRateUpdated", { time });
    line = [value, updated, rate.stale ? t("txStale") : ""].filter((part) => part !== "").join(" · ");
  }
  const invalid = message !== undefined;

  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <label id="send-amount-label" htmlFor="send-amount" className="font-medium">
          {t("txRecipientAmount")}
        </label>
        {available !== undefined && <span className="text-sm text-fg-muted">{available}</span>}
      </div>
      <div className="flex gap-2">
        <input
          id="send-amount"
          className={FIELD}
          dir="ltr"
          type="text"
          inputMode="decimal"
          autoComplete="off"
          spellCheck={false}
          value={entry.text}
          aria-invalid={invalid}
          aria-describedby={invalid ? AMOUNT_MESSAGE_ID : undefined}
          onChange={(event) => entry.type(event.target.value)}
          onBlur={onBlur}
        />
        <select
          aria-labelledby="send-amount-label"
          className={CHOICE}
          dir="ltr"
          value={currency}
          onChange={(event) => choose(event.target.value)}
        >
          {["BTC", ...FIAT_CODES].map((code) => (
            <option key={code} value={code}>
              {code}
            </option>
          ))}
        </select>
        {max !== undefined && (
          <button type="button" className={SECONDARY_BUTTON} aria-label={max.label} disabled={max.disabled} onClick={max.onClick}>
            {max.text}
          </button>
        )}
      </div>
      {invalid && (
        <p id={AMOUNT_MESSAGE_ID} className={ERROR_LINE} dir="auto">
          {message}
        </p>
      )}
      <p className="text-xs text-fg-muted">{line}</p>
    </div>
  );
}
