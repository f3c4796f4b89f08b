// The text of the Send amount field, in BTC or in a fiat currency, and the
// BTC amount the form takes from it. The field keeps no direction marks in
// its text and holds no amount for a text it refuses, so what it draws is
// always what it holds.
import { useState } from "react";

import type { Locale } from "../i18n";
import { useLocale } from "../i18n";
import { btcTextToSats, fiatMinorToSats, satsToBtcText, satsToFiatMinor } from "../payments/amounts";
import type { AmountReading } from "../payments/btc-text";
import { amountFieldText, readBtcText, typedFromBtc } from "../payments/btc-text";
import { fiatFieldText, parseFiatText } from "../payments/fiat";
import type { MarketRate } from "../payments/rates";
import { useRates } from "../payments/rates";
import type { AmountRefusal } from "./form-feedback";

/** A rate the field can convert with: a whole number of minor units above zero. */
export function usableRate(rate: MarketRate | undefined): rate is MarketRate {
  return rate !== undefined && /^\d{1,30}$/.test(rate.rateMinorPerBtc) && BigInt(rate.rateMinorPerBtc) > 0n;
}

function refusalOf(reading: AmountReading): AmountRefusal | null {
  switch (reading.kind) {
    case "notation":
      return "btcNotation";
    case "controls":
      return "amountControls";
    case "scripts":
      return "amountScripts";
    case "amount":
      return null;
  }
}

/**
 * What the BTC field hands the form for its `text` in `locale`: the amount
 * read from it (which the form's rules then judge), or nothing and the
 * reason the field refuses the text.
 */
export function btcFieldAmount(text: string, locale: Locale): { readonly amount: string; readonly refusal: AmountRefusal | null } {
  const reading = readBtcText(text, locale);
  return { amount: reading.kind === "amount" ? reading.amount : "", refusal: refusalOf(reading) };
}

/** The field's text, why it is refused (it then hands the form no amount), and what typing does. */
export interface AmountEntry {
  readonly text: string;
  readonly refusal: AmountRefusal | null;
  readonly type: (typed: string) => void;
}

/**
 * The BTC field's text for the form's `amount`: what the user typed stays as
 * typed, less its direction marks; an amount set by the screen (Max, a
 * resumed payment, a reset) or by the fiat field replaces it.
 */
export function useBtcEntry(amount: string, onAmount: (amount: string) => void): AmountEntry {
  const { locale } = useLocale();
  const [btc, setBtc] = useState({ amount, text: typedFromBtc(amount, locale) });
  if (btc.amount !== amount) {
    setBtc({ amount, text: typedFromBtc(amount, locale) });
  }
  return {
    text: btc.text,
    refusal: btcFieldAmount(btc.text, locale).refusal,
    type: (typed) => {
      const text = amountFieldText(typed);
      const { amount: held } = btcFieldAmount(text, locale);
      setBtc({ amount: held, text });
      onAmount(held);
    },
  };
}

export interface FiatEntry extends AmountEntry {
  /** The field shows the form's `amount` in `currency`, as that currency is chosen. */
  readonly show: (amount: string, currency: string) => void;
}

/**
 * Why the fiat field refuses its text in `currency`, or null when it holds an
 * amount: the text is read by the fiat rules, an empty one included (as the
 * BTC field's rules refuse an empty text), and converted only at a usable rate.
 */
export function fiatRefusal(text: string, locale: string, currency: string, rate: MarketRate | undefined): AmountRefusal | null {
  const parsed = parseFiatText(text, locale, currency);
  if (!parsed.ok) {
    return parsed.refusal;
  }
  return usableRate(rate) ? null : "fiatNoRate";
}

/** The fiat field's text in `currency`; typing sets the form's BTC amount at the indicative rate (empty when it cannot be read). */
export function useFiatEntry(currency: string, onAmount: (amount: string) => void): FiatEntry {
  const { locale } = useLocale();
  const rates = useRates();
  const [text, setText] = useState("");
  return {
    text,
    refusal: fiatRefusal(text, locale, currency, rates.rateFor(currency)),
    type: (typed) => {
      const next = amountFieldText(typed);
      setText(next);
      // A direction character or digits of two scripts never parse.
      const parsed = parseFiatText(next, locale, currency);
      const rate = rates.rateFor(currency);
      onAmount(parsed.ok && usableRate(rate) ? satsToBtcText(fiatMinorToSats(parsed.minor, BigInt(rate.rateMinorPerBtc))) : "");
    },
    show: (amount, next) => {
      const sats = btcTextToSats(amount);
      const rate = rates.rateFor(next);
      setText(sats !== undefined && usableRate(rate) ? fiatFieldText(satsToFiatMinor(sats, BigInt(rate.rateMinorPerBtc)), locale, next) : "");
    },
  };
}
