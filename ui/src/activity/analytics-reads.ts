// The analytics download as a query of the wallet: refetched every 30 s,
// fresh for 10 s, retried once.
import { queryOptions } from "@tanstack/react-query";

import { getActivity } from "../api/client/activity";
import { walletKeyTail } from "../api/client/wallet-key";
import { ANALYTICS_PAGE_SIZE, downloadHistory } from "./analytics";

export const ANALYTICS_REFRESH_MS = 30_000;

export function analyticsQueryOptions(walletId: string | null) {
  return queryOptions({
    queryKey: ["activity-analytics", ...walletKeyTail(walletId)],
    queryFn: ({ signal }) =>
      downloadHistory((page, pageSignal) => getActivity({ page, pageSize: ANALYTICS_PAGE_SIZE, sort: "newest" }, { signal: pageSignal }), signal),
    enabled: walletId !== null,
    refetchInterval: ANALYTICS_REFRESH_MS,
    staleTime: 10_000,
    retry: 1,
  });
}
