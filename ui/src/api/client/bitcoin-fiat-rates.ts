import { queryOptions, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";
import type { BitcoinFiatRateCurrency } from "./value-sets";

export interface BitcoinFiatRate {
  readonly currency: BitcoinFiatRateCurrency;
  /** Fiat minor units per bitcoin, integer text. */
  readonly rateMinorPerBtc: string;
  readonly timestamp: string;
  readonly stale: boolean;
}

export interface BitcoinFiatRates {
  readonly rates: readonly BitcoinFiatRate[];
}

export function getGetBitcoinFiatRatesUrl(): string {
  return "/api/market/btc-rates";
}

export function getBitcoinFiatRates(init?: RequestInit): Promise<BitcoinFiatRates> {
  return customFetch<BitcoinFiatRates>(getGetBitcoinFiatRatesUrl(), { ...init, method: "GET" });
}

export function getGetBitcoinFiatRatesQueryKey(): readonly [string] {
  return [getGetBitcoinFiatRatesUrl()];
}

// Market rates are public and the same for every wallet: their key carries no wallet.
export function getGetBitcoinFiatRatesQueryOptions() {
  return queryOptions({
    queryKey: getGetBitcoinFiatRatesQueryKey(),
    queryFn: ({ signal }) => getBitcoinFiatRates({ signal }),
  });
}

export function useGetBitcoinFiatRates() {
  return useQuery(getGetBitcoinFiatRatesQueryOptions());
}
