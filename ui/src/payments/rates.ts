// The market rates the payment screens convert with, checked at the boundary.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../api/custom-fetch";
import { preferredFiatOf } from "../preferences/read-as";
import { useWalletPreferences } from "../preferences/use-wallet-preferences";

export const marketRateSchema = z.object({
  currency: z.string(),
  rateMinorPerBtc: z.string().regex(/^\d{1,30}$/),
  timestamp: z.string(),
  stale: z.boolean(),
});
export const marketRatesSchema = z.object({ rates: z.array(marketRateSchema) });

export type MarketRate = z.infer<typeof marketRateSchema>;

export const MARKET_RATES_PATH = "/api/market/btc-rates";

export async function fetchMarketRates(signal?: AbortSignal): Promise<MarketRate[]> {
  const reply = await customFetch<unknown>(MARKET_RATES_PATH, { method: "GET", signal });
  return marketRatesSchema.parse(reply).rates;
}

// Market rates are public and the same for every wallet: their key carries no wallet.
export function marketRatesQueryOptions() {
  return queryOptions({ queryKey: [MARKET_RATES_PATH, "checked"], queryFn: ({ signal }) => fetchMarketRates(signal) });
}

export interface RatesView {
  readonly preferredCurrency: string;
  readonly rate: MarketRate | undefined;
  rateFor(currency: string): MarketRate | undefined;
  /** The request failed, or it finished without a rate for the preferred currency. */
  readonly ratesUnavailable: boolean;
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
    ratesUnavailable: failed || (rates !== undefined && (rate === undefined || BigInt(rate.rateMinorPerBtc) <= 0n)),
  };
}

export function useRates(): RatesView {
  const preferences = useWalletPreferences();
  const query = useQuery(marketRatesQueryOptions());
  const currency = preferredFiatOf(preferences.data);
  return ratesView(currency, query.data, query.isError);
}
