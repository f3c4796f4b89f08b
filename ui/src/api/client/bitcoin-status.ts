import { queryOptions, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";

export interface BitcoinOperationalStatus {
  readonly available: boolean;
  readonly configuredNetwork: string;
  readonly chain: string;
  readonly chainCurrent: boolean;
  readonly verificationProgress: number;
  readonly blocks?: number;
  readonly requiredConfirmations?: number;
  readonly nonCustodialEnabled?: boolean;
  readonly nonCustodialSendEnabled?: boolean;
  readonly nonCustodialReceiveEnabled?: boolean;
  readonly nonCustodialWatchWalletReady?: boolean;
}

export function getGetBitcoinOperationalStatusUrl(): string {
  return "/api/bitcoin/status";
}

export function getBitcoinOperationalStatus(init?: RequestInit): Promise<BitcoinOperationalStatus> {
  return customFetch<BitcoinOperationalStatus>(getGetBitcoinOperationalStatusUrl(), {
    ...init,
    method: "GET",
  });
}

export function getGetBitcoinOperationalStatusQueryKey(): readonly [string] {
  return [getGetBitcoinOperationalStatusUrl()];
}

// The node's status is public and the same for every wallet: its key carries no wallet.
export function getGetBitcoinOperationalStatusQueryOptions() {
  return queryOptions({
    queryKey: getGetBitcoinOperationalStatusQueryKey(),
    queryFn: ({ signal }) => getBitcoinOperationalStatus({ signal }),
  });
}

export function useGetBitcoinOperationalStatus() {
  return useQuery(getGetBitcoinOperationalStatusQueryOptions());
}
