// The Overview's service reads, checked against their schemas at the boundary.
import { queryOptions } from "@tanstack/react-query";
import { z } from "zod";

import { getGetActivityUrl } from "../api/client/activity";
import type { GetActivityParams } from "../api/client/activity";
import { customFetch } from "../api/custom-fetch";
import { walletKeyTail } from "../api/client/wallet-key";

const satsText = z.string().regex(/^-?\d{1,30}$/);

export const walletSummarySchema = z.object({
  network: z.string().optional(),
  btcBalance: z.number().optional(),
  confirmedDepositSats: satsText.optional(),
  privateBalance: z.number().optional(),
  availableSats: satsText.optional(),
  pendingBalance: z.number().optional(),
  pendingSats: satsText.optional(),
});
export type WalletSummary = z.infer<typeof walletSummarySchema>;

export const activityEntrySchema = z.object({
  id: z.string(),
  title: z.string().optional(),
  description: z.string().optional(),
  direction: z.string().optional(),
  status: z.string().optional(),
  authoritativeStatus: z.string().nullable().optional(),
  type: z.string().optional(),
  transactionType: z.string().optional(),
  asset: z.string().optional(),
  amountSats: z.string().nullable().optional(),
  amount: z.number().nullable().optional(),
  createdAt: z.string().optional(),
});
export type ActivityEntry = z.infer<typeof activityEntrySchema>;

export const activityPageSchema = z.object({
  items: z.array(activityEntrySchema),
  total: z.number().int().nonnegative(),
  page: z.number().int(),
});
export type ActivityPage = z.infer<typeof activityPageSchema>;

export const SUMMARY_PATH = "/api/wallet/summary";
export const REFRESH_MS = 5000;

export function walletSummaryQueryOptions(walletId: string | null) {
  return queryOptions({
    queryKey: [SUMMARY_PATH, "checked", ...walletKeyTail(walletId)],
    queryFn: async ({ signal }) =>
      walletSummarySchema.parse(await customFetch<unknown>(SUMMARY_PATH, { method: "GET", signal })),
    enabled: walletId !== null,
    refetchInterval: REFRESH_MS,
  });
}

export async function fetchActivityPage(params: GetActivityParams, signal?: AbortSignal): Promise<ActivityPage> {
  return activityPageSchema.parse(await customFetch<unknown>(getGetActivityUrl(params), { method: "GET", signal }));
}

export function activityQueryOptions(walletId: string | null, params: GetActivityParams) {
  return queryOptions({
    queryKey: ["/api/activity", "checked", params, ...walletKeyTail(walletId)],
    queryFn: ({ signal }) => fetchActivityPage(params, signal),
    enabled: walletId !== null,
    refetchInterval: REFRESH_MS,
  });
}
