import { queryOptions, useQuery } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";
import { walletKeyTail } from "./wallet-key";

/** Reply of GET "/wallet/summary". Settings reads the id and name; the rest is there when the service has it. */
export const walletSummary = z.object({
  walletId: z.string(),
  walletName: z.string(),
  /** Its first word names the Bitcoin network. */
  network: z.string().optional(),
  btcBalance: z.number().optional(),
  confirmedDepositSats: z.string().optional(),
  privateBalance: z.number().optional(),
  availableSats: z.string().optional(),
  pendingBalance: z.number().optional(),
  pendingSats: z.string().optional(),
});
export type WalletSummary = z.infer<typeof walletSummary>;

export function getGetWalletSummaryUrl(): string {
  return "/api/wallet/summary";
}

export async function getWalletSummary(init?: RequestInit): Promise<WalletSummary> {
  const url = getGetWalletSummaryUrl();
  return parseReply(walletSummary, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
}

export function getGetWalletSummaryQueryKey(): readonly [string] {
  return [getGetWalletSummaryUrl()];
}

export function getGetWalletSummaryQueryOptions(walletId: string | null) {
  return queryOptions({
    queryKey: [...getGetWalletSummaryQueryKey(), ...walletKeyTail(walletId)],
    queryFn: ({ signal }) => getWalletSummary({ signal }),
    enabled: walletId !== null,
  });
}

export function useGetWalletSummary(walletId: string | null) {
  return useQuery(getGetWalletSummaryQueryOptions(walletId));
}
