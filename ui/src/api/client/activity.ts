import { queryOptions, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";
import { queryString } from "./query-string";
import type { GetActivitySort } from "./value-sets";
import { walletKeyTail } from "./wallet-key";

/** Query members in the order they are sent; absent ones are left out, null is sent as "null". */
export interface GetActivityParams {
  readonly sort?: GetActivitySort | null;
  readonly page?: number | null;
  readonly pageSize?: number | null;
  readonly search?: string | null;
  readonly walletSearch?: string | null;
  readonly transactionSearch?: string | null;
  readonly from?: string | null;
  readonly to?: string | null;
  readonly amountSats?: string | null;
  readonly minAmountSats?: string | null;
  readonly maxAmountSats?: string | null;
  readonly type?: string | null;
  readonly status?: string | null;
}

export interface ActivityEntry {
  readonly id: string;
  readonly title?: string;
  readonly description?: string;
  readonly direction?: string;
  readonly status?: string;
  readonly authoritativeStatus?: string;
  /** "sent", "received", "security", "update", ... */
  readonly type?: string;
  readonly transactionType?: string;
  /** Signed integer text. */
  readonly amountSats?: string;
  readonly amount?: number;
  readonly createdAt?: string;
}

export interface ActivityPage {
  readonly items: readonly ActivityEntry[];
  readonly total: number;
  readonly page: number;
}

export function getGetActivityUrl(params?: GetActivityParams): string {
  return `/api/activity${queryString(params ? { ...params } : undefined)}`;
}

export function getActivity(params?: GetActivityParams, init?: RequestInit): Promise<ActivityPage> {
  return customFetch<ActivityPage>(getGetActivityUrl(params), { ...init, method: "GET" });
}

export function getGetActivityQueryKey(
  params?: GetActivityParams,
): readonly [string] | readonly [string, GetActivityParams] {
  return params ? ["/api/activity", params] : ["/api/activity"];
}

export function getGetActivityQueryOptions(walletId: string | null, params?: GetActivityParams) {
  return queryOptions({
    queryKey: [...getGetActivityQueryKey(params), ...walletKeyTail(walletId)],
    queryFn: ({ signal }) => getActivity(params, { signal }),
    enabled: walletId !== null,
  });
}

export function useGetActivity(walletId: string | null, params?: GetActivityParams) {
  return useQuery(getGetActivityQueryOptions(walletId, params));
}
