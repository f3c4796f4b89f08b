import { queryOptions, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";
import { walletKeyTail } from "./wallet-key";

export interface BitcoinBalance {
  /** Integer text. */
  readonly availableSats: string;
  readonly confirmedSats?: string;
  readonly pendingSats?: string;
  readonly network?: string;
}

export function getGetBitcoinBalanceUrl(): string {
  return "/api/bitcoin/balance";
}

export function getBitcoinBalance(init?: RequestInit): Promise<BitcoinBalance> {
  return customFetch<BitcoinBalance>(getGetBitcoinBalanceUrl(), { ...init, method: "GET" });
}

export function getGetBitcoinBalanceQueryKey(): readonly [string] {
  return [getGetBitcoinBalanceUrl()];
}

export function getGetBitcoinBalanceQueryOptions(walletId: string | null) {
  return queryOptions({
    queryKey: [...getGetBitcoinBalanceQueryKey(), ...walletKeyTail(walletId)],
    queryFn: ({ signal }) => getBitcoinBalance({ signal }),
    enabled: walletId !== null,
  });
}

export function useGetBitcoinBalance(walletId: string | null) {
  return useQuery(getGetBitcoinBalanceQueryOptions(walletId));
}
