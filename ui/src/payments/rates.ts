// The market rates the payment screens convert with, in the preferred currency.
import { useQuery } from "@tanstack/react-query";

import type { BitcoinFiatRate } from "../api/client/bitcoin-fiat-rates";
import { getGetBitcoinFiatRatesQueryOptions } from "../api/client/bitcoin-fiat-rates";
import { preferredFiatOf } from "../preferences/read-as";
import { useWalletPreferences } from "../preferences/use-wallet-preferences";

export type MarketRate = BitcoinFiatRate;

export interface RatesView {
  readonly preferredCurrency: string;
  readonly rate: MarketRate | undefined;
  rateFor(currency: string): MarketRate | undefined;
  /** The request failed, or it finished without a usable rate for the preferred currency. */
  readonly ratesUnavailable: boolean;
}

function usableRate(rate: MarketRate | undefined): boolean {
  return rate !== undefined && /^\d{1,30}$/.test(rate.rateMinorPerBtc) && BigInt(rate.rateMinorPerBtc) > 0n;
}

export function ratesView(
  preferredCurrency: string,
  rates: readonly MarketRate[] | undefined,
  failed: boolean,
): RatesView {
  const rateFor = (currency: string) => rates?.find((rate) => rate.currency === currency);
  const rate = rateFor(preferredCurrency);
  return {
    preferredCurrency,
    rate,
    rateFor,
    ratesUnavailable: failed || (rates !== undefined && !usableRate(rate)),
  };
}

export function useRates(): RatesView {
  const preferences = useWalletPreferences();
  const query = useQuery(getGetBitcoinFiatRatesQueryOptions());
  return ratesView(preferredFiatOf(preferences.data), query.data?.rates, query.isError);
}
