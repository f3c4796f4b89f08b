import { queryOptions, useQuery } from "@tanstack/react-query";

import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";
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

export const activityEntry = z.object({
  id: z.string(),
  title: z.string().optional(),
  description: z.string().optional(),
  direction: z.string().optional(),
  status: z.string().optional(),
  authoritativeStatus: z.string().optional(),
  /** "sent", "received", "security", "update", ... */
  type: z.string().optional(),
  transactionType: z.string().optional(),
  /** "REGTEST BTC", "PRIVATE TRANSFER", ...: analytics counts only Bitcoin transfers. */
  asset: z.string().optional(),
  /** Signed integer text. */
  amountSats: z.string().optional(),
  amount: z.number().optional(),
  createdAt: z.string().optional(),
});
export type ActivityEntry = z.infer<typeof activityEntry>;

/** Reply of GET "/activity". */
export const activityPage = z.object({
  items: z.array(activityEntry),
  total: z.number(),
  page: z.number(),
});
export type ActivityPage = z.infer<typeof activityPage>;

export function getGetActivityUrl(params?: GetActivityParams): string {
  return `/api/activity${queryString(params ? { ...params } : undefined)}`;
}

export async function getActivity(params?: GetActivityParams, init?: RequestInit): Promise<ActivityPage> {
  const url = getGetActivityUrl(params);
  return parseReply(activityPage, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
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
