import { queryOptions, useQuery } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";
import { walletKeyTail } from "./wallet-key";

/** Reply of GET "/bitcoin/balance"; amounts are integer texts. */
export const bitcoinBalance = z.object({
  availableSats: z.string(),
  confirmedSats: z.string().optional(),
  pendingSats: z.string().optional(),
  network: z.string().optional(),
});
export type BitcoinBalance = z.infer<typeof bitcoinBalance>;

export function getGetBitcoinBalanceUrl(): string {
  return "/api/bitcoin/balance";
}

export async function getBitcoinBalance(init?: RequestInit): Promise<BitcoinBalance> {
  const url = getGetBitcoinBalanceUrl();
  return parseReply(bitcoinBalance, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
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
