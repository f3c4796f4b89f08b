// The amount of a payment, typed in BTC or in one of the fiat currencies;
// a fiat amount is converted to BTC at the indicative market rate.
import { useState } from "react";

import { ltrIsolate } from "../i18n/bidi";
import { dateTimeFormat } from "../i18n/numbers";
import { btcTextToSats, fiatMinorToSats, satsToBtcText, satsToFiatMinor } from "../payments/amounts";
import { formatFiat, parseFiatText } from "../payments/fiat";
import { fiatLineText } from "../payments/fiat-line";
import { useRates } from "../payments/rates";
import type { MarketRate } from "../payments/rates";
import { INPUT, SECONDARY_BUTTON } from "../security/ui/styles";

// The field takes the row; the currency choice keeps its own width.
const FIELD = `${INPUT.replace("w-full", "min-w-0 flex-1")}`;
const CHOICE = `${INPUT.replace("w-full", "w-28 shrink-0")}`;
import { useSendTexts } from "./texts/send-texts";

export const FIAT_CODES = ["EUR", "USD", "JPY", "CNY", "CAD", "CHF", "AUD", "INR", "BRL", "NZD", "SGD", "KRW"] as const;

function usable(rate: MarketRate | undefined): rate is MarketRate {
  return rate !== undefined && /^\d{1,30}$/.test(rate.rateMinorPerBtc) && BigInt(rate.rateMinorPerBtc) > 0n;
}

export interface AmountFieldProps {
  readonly amount: string;
  readonly onAmount: (amount: string) => void;
  readonly max?: { readonly label: string; readonly text: string; readonly disabled: boolean; readonly onClick: () => void };
}

export function AmountField({ amount, onAmount, max }: AmountFieldProps) {
  const { t, locale } = useSendTexts();
  const rates = useRates();
  const [currency, setCurrency] = useState<string>("BTC");
  const [fiatText, setFiatText] = useState("");
  const fiat = currency !== "BTC";
  const rate = rates.rateFor(fiat ? currency : rates.preferredCurrency);

  const choose = (next: string) => {
    setCurrency(next);
    if (next === "BTC") {
      return;
    }
    const sats = btcTextToSats(amount);
    const nextRate = rates.rateFor(next);
    setFiatText(sats !== undefined && usable(nextRate) ? formatFiat(satsToFiatMinor(sats, BigInt(nextRate.rateMinorPerBtc)), locale, next, false) : "");
  };

  const typeFiat = (text: string) => {
    setFiatText(text);
    const parsed = parseFiatText(text, locale, currency);
    onAmount(parsed.ok && usable(rate) ? satsToBtcText(fiatMinorToSats(parsed.minor, BigInt(rate.rateMinorPerBtc))) : "");
  };

  const sats = btcTextToSats(amount);
  const time = rate === undefined ? "" : dateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" }).format(new Date(rate.timestamp));
  let line: string;
  if (!usable(rate) || rates.ratesUnavailable) {
    line = t("txFiatUnavailable");
  } else {
    const value = fiat
      ? sats === undefined
        ? ""
        : `${ltrIsolate(`${satsToBtcText(sats)} BTC`)} · ${t("txSatsAmount", { amount: sats.toString() })}`
      : sats === undefined
        ? ""
        : t("txIndicative", { amount: ltrIsolate(fiatLineText(sats, rates, locale) ?? "") });
    const updated = t("txRateUpdated", { time });
    line = [value, updated, rate.stale ? t("txStale") : ""].filter((part) => part !== "").join(" · ");
  }

  return (
    <div className="flex flex-col gap-2">
      <label id="send-amount-label" htmlFor="send-amount" className="font-medium">
        {t("txRecipientAmount")}
      </label>
      <div className="flex gap-2">
        {fiat ? (
          <input
            id="send-amount"
            className={FIELD}
            dir="ltr"
            inputMode="decimal"
            autoComplete="off"
            value={fiatText}
            onChange={(event) => typeFiat(event.target.value)}
          />
        ) : (
          <input
            id="send-amount"
            className={FIELD}
            dir="ltr"
            type="number"
            inputMode="decimal"
            step="0.00000001"
            min="0"
            autoComplete="off"
            value={amount}
            onChange={(event) => onAmount(event.target.value)}
          />
        )}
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
      <p className="text-xs text-fg-muted">{line}</p>
    </div>
  );
}
