import { queryOptions, useQuery } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";

/** Reply of GET "/bitcoin/status": the node's state and the non-custodial readiness members. */
export const bitcoinOperationalStatus = z.object({
  available: z.boolean(),
  configuredNetwork: z.string(),
  chain: z.string(),
  chainCurrent: z.boolean(),
  verificationProgress: z.number(),
  blocks: z.number().optional(),
  requiredConfirmations: z.number().optional(),
  nonCustodialEnabled: z.boolean().optional(),
  nonCustodialSendEnabled: z.boolean().optional(),
  nonCustodialReceiveEnabled: z.boolean().optional(),
  nonCustodialWatchWalletReady: z.boolean().optional(),
});
export type BitcoinOperationalStatus = z.infer<typeof bitcoinOperationalStatus>;

export function getGetBitcoinOperationalStatusUrl(): string {
  return "/api/bitcoin/status";
}

export async function getBitcoinOperationalStatus(init?: RequestInit): Promise<BitcoinOperationalStatus> {
  const url = getGetBitcoinOperationalStatusUrl();
  return parseReply(bitcoinOperationalStatus, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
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
