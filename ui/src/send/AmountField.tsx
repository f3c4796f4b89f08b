// The amount of a payment, typed in BTC or in one of the fiat currencies,
// always as text in the interface locale's way of writing numbers; a fiat
// amount is converted to BTC at the indicative market rate.
import { useState } from "react";

import { useLocale } from "../i18n";
import { formatBtc, formatDateTime, formatSats } from "../i18n/numbers";
import { btcTextToSats, fiatMinorToSats, satsToBtcText, satsToFiatMinor } from "../payments/amounts";
import { readBtcText, typedFromBtc } from "../payments/btc-text";
import { fiatFieldText, parseFiatText } from "../payments/fiat";
import { fiatLineText } from "../payments/fiat-line";
import { useRates } from "../payments/rates";
import type { MarketRate } from "../payments/rates";
import { ERROR_LINE, INPUT, SECONDARY_BUTTON } from "../security/ui/styles";
import { useSendTexts } from "./texts/send-texts";

// The field takes the row; the currency choice keeps its own width.
const FIELD = `${INPUT.replace("w-full", "min-w-0 flex-1")}`;
const CHOICE = `${INPUT.replace("w-full", "w-28 shrink-0")}`;

export const FIAT_CODES = ["EUR", "USD", "JPY", "CNY", "CAD", "CHF", "AUD", "INR", "BRL", "NZD", "SGD", "KRW"] as const;

export const AMOUNT_MESSAGE_ID = "send-amount-error";

function usable(rate: MarketRate | undefined): rate is MarketRate {
  return rate !== undefined && /^\d{1,30}$/.test(rate.rateMinorPerBtc) && BigInt(rate.rateMinorPerBtc) > 0n;
}

/** The text of the BTC field and what it says. */
export interface BtcEntry {
  readonly text: string;
  /** The text groups its digits or has two separators: it holds no amount. */
  readonly refused: boolean;
  readonly type: (text: string) => void;
}

/**
 * The BTC field's text for the form's `amount`: what the user typed stays as
 * typed; an amount set by the screen (Max, a resumed payment, a reset) or by
 * the fiat field replaces it. A refused text hands the form no amount.
 */
export function useBtcEntry(amount: string, onAmount: (amount: string) => void): BtcEntry {
  const { locale } = useLocale();
  const [btc, setBtc] = useState({ amount, text: typedFromBtc(amount, locale) });
  if (btc.amount !== amount) {
    setBtc({ amount, text: typedFromBtc(amount, locale) });
  }
  return {
    text: btc.text,
    refused: readBtcText(btc.text, locale).kind === "notation",
    type: (text) => {
      const reading = readBtcText(text, locale);
      const held = reading.kind === "amount" ? reading.amount : "";
      setBtc({ amount: held, text });
      onAmount(held);
    },
  };
}

export interface AmountFieldProps {
  readonly amount: string;
  readonly btc: BtcEntry;
  readonly onAmount: (amount: string) => void;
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

export function AmountField({ amount, btc, onAmount, currency, onCurrency, message, onBlur, available, max }: AmountFieldProps) {
  const { t, locale } = useSendTexts();
  const rates = useRates();
  const [fiatText, setFiatText] = useState("");
  const fiat = currency !== "BTC";
  const rate = rates.rateFor(fiat ? currency : rates.preferredCurrency);

  const choose = (next: string) => {
    onCurrency(next);
    if (next === "BTC") {
      return;
    }
    const sats = btcTextToSats(amount);
    const nextRate = rates.rateFor(next);
    setFiatText(sats !== undefined && usable(nextRate) ? fiatFieldText(satsToFiatMinor(sats, BigInt(nextRate.rateMinorPerBtc)), locale, next) : "");
  };

  const typeFiat = (text: string) => {
    setFiatText(text);
    const parsed = parseFiatText(text, locale, currency);
    onAmount(parsed.ok && usable(rate) ? satsToBtcText(fiatMinorToSats(parsed.minor, BigInt(rate.rateMinorPerBtc))) : "");
  };

  const sats = btcTextToSats(amount);
  const time = rate === undefined ? "" : formatDateTime(locale, new Date(rate.timestamp), { hour: "2-digit", minute: "2-digit" });
  let line: string;
  if (!usable(rate) || rates.ratesUnavailable) {
    line = t("txFiatUnavailable");
  } else {
    const value = fiat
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
          value={fiat ? fiatText : btc.text}
          aria-invalid={invalid}
          aria-describedby={invalid ? AMOUNT_MESSAGE_ID : undefined}
          onChange={(event) => (fiat ? typeFiat(event.target.value) : btc.type(event.target.value))}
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
