import { queryOptions, useQuery } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";
import { BitcoinFiatRateCurrency } from "./value-sets";

export const bitcoinFiatRate = z.object({
  currency: z.nativeEnum(BitcoinFiatRateCurrency),
  /** Fiat minor units per bitcoin, integer text. */
  rateMinorPerBtc: z.string(),
  timestamp: z.string(),
  stale: z.boolean(),
});
export type BitcoinFiatRate = z.infer<typeof bitcoinFiatRate>;

/** Reply of GET "/market/btc-rates". */
export const bitcoinFiatRates = z.object({ rates: z.array(bitcoinFiatRate) });
export type BitcoinFiatRates = z.infer<typeof bitcoinFiatRates>;

export function getGetBitcoinFiatRatesUrl(): string {
  return "/api/market/btc-rates";
}

export async function getBitcoinFiatRates(init?: RequestInit): Promise<BitcoinFiatRates> {
  const url = getGetBitcoinFiatRatesUrl();
  return parseReply(bitcoinFiatRates, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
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
