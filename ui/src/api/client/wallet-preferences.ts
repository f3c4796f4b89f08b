import { mutationOptions, queryOptions, useMutation, useQuery } from "@tanstack/react-query";

import { z } from "zod";

import { customFetch } from "../custom-fetch";
import { parseReply } from "../reply-schema";
import {
  WalletPreferencesAutoLock,
  WalletPreferencesPreferredFiat,
  WalletPreferencesTheme,
} from "./value-sets";
import { walletKeyTail } from "./wallet-key";

/**
 * Reply of GET and PUT "/wallet/preferences". Every member may be absent; the
 * readers give each its own default.
 */
export const walletPreferences = z.object({
  theme: z.nativeEnum(WalletPreferencesTheme).optional(),
  /** A locale code; the interface also saves "ar", outside the service's declared set. */
  language: z.string().optional(),
  preferredFiat: z.nativeEnum(WalletPreferencesPreferredFiat).optional(),
  autoLock: z.nativeEnum(WalletPreferencesAutoLock).optional(),
  notificationsEnabled: z.boolean().optional(),
  incomingTransactionNotifications: z.boolean().optional(),
  completedTransactionNotifications: z.boolean().optional(),
  securityNotifications: z.boolean().optional(),
  updateNotifications: z.boolean().optional(),
  showTransactionAmounts: z.boolean().optional(),
});
export type WalletPreferences = z.infer<typeof walletPreferences>;

export function getGetWalletPreferencesUrl(): string {
  return "/api/wallet/preferences";
}

export async function getWalletPreferences(init?: RequestInit): Promise<WalletPreferences> {
  const url = getGetWalletPreferencesUrl();
  return parseReply(walletPreferences, await customFetch<unknown>(url, { ...init, method: "GET" }), url);
}

export function getGetWalletPreferencesQueryKey(): readonly [string] {
  return [getGetWalletPreferencesUrl()];
}

export function getGetWalletPreferencesQueryOptions(walletId: string | null) {
  return queryOptions({
    queryKey: [...getGetWalletPreferencesQueryKey(), ...walletKeyTail(walletId)],
    queryFn: ({ signal }) => getWalletPreferences({ signal }),
    enabled: walletId !== null,
  });
}

export function useGetWalletPreferences(walletId: string | null) {
  return useQuery(getGetWalletPreferencesQueryOptions(walletId));
}

export function getUpdateWalletPreferencesUrl(): string {
  return "/api/wallet/preferences";
}

/** Saves the changed members; the reply is the whole stored record. */
export async function updateWalletPreferences(
  changes: WalletPreferences,
  init?: RequestInit,
): Promise<WalletPreferences> {
  const url = getUpdateWalletPreferencesUrl();
  const reply = await customFetch<unknown>(url, {
    ...init,
    method: "PUT",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(changes),
  });
  return parseReply(walletPreferences, reply, url);
}

export function getUpdateWalletPreferencesMutationOptions() {
  return mutationOptions({
    mutationKey: ["updateWalletPreferences"],
    mutationFn: (changes: WalletPreferences) => updateWalletPreferences(changes),
  });
}

export function useUpdateWalletPreferences() {
  return useMutation(getUpdateWalletPreferencesMutationOptions());
}
