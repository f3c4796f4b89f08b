// The Overview's service reads: the shared client's checked reads, refreshed every 5 s.
import { queryOptions } from "@tanstack/react-query";

import type { GetActivityParams } from "../api/client/activity";
import { getGetActivityQueryOptions } from "../api/client/activity";
import { getGetWalletSummaryQueryOptions } from "../api/client/wallet-summary";

export type { ActivityEntry, ActivityPage } from "../api/client/activity";
export type { WalletSummary } from "../api/client/wallet-summary";

export const REFRESH_MS = 5000;

export function walletSummaryQueryOptions(walletId: string | null) {
  return queryOptions({ ...getGetWalletSummaryQueryOptions(walletId), refetchInterval: REFRESH_MS });
}

export function activityQueryOptions(walletId: string | null, params: GetActivityParams) {
  return queryOptions({ ...getGetActivityQueryOptions(walletId, params), refetchInterval: REFRESH_MS });
}
