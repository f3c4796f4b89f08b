// The fiat value under an amount, in the preferred currency, or why there is none.
import { satsToFiatMinor } from "./amounts";
import { formatFiat } from "./fiat";
import type { RatesView } from "./rates";

export const FIAT_UNAVAILABLE = "Fiat conversion temporarily unavailable";

/** The text of the fiat line: the value, isolated as one unit, or undefined when there is no usable rate. */
export function fiatLineText(sats: bigint, rates: RatesView, locale: string): string | undefined {
  const rate = rates.rate;
  if (rate === undefined || rates.ratesUnavailable) {
    return undefined;
  }
  const magnitude = sats < 0n ? -sats : sats;
  const minor = satsToFiatMinor(magnitude, BigInt(rate.rateMinorPerBtc));
  return formatFiat(sats < 0n ? -minor : minor, locale, rate.currency);
}
