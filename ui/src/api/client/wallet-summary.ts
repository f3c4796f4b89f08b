import { queryOptions, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";
import { walletKeyTail } from "./wallet-key";

export interface WalletSummary {
  readonly walletId: string;
  readonly walletName: string;
  /** Its first word names the Bitcoin network. */
  readonly network?: string;
  readonly btcBalance?: number;
  readonly confirmedDepositSats?: string;
  readonly privateBalance?: number;
  readonly availableSats?: string;
  readonly pendingBalance?: number;
  readonly pendingSats?: string;
}

export function getGetWalletSummaryUrl(): string {
  return "/api/wallet/summary";
}

export function getWalletSummary(init?: RequestInit): Promise<WalletSummary> {
  return customFetch<WalletSummary>(getGetWalletSummaryUrl(), { ...init, method: "GET" });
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
