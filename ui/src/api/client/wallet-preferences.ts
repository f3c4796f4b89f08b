import { mutationOptions, queryOptions, useMutation, useQuery } from "@tanstack/react-query";

import { customFetch } from "../custom-fetch";
import type {
  WalletPreferencesAutoLock,
  WalletPreferencesPreferredFiat,
  WalletPreferencesTheme,
} from "./value-sets";
import { walletKeyTail } from "./wallet-key";

export interface WalletPreferences {
  readonly theme?: WalletPreferencesTheme;
  /** A locale code; the interface also saves "ar", outside the service's declared set. */
  readonly language?: string;
  readonly preferredFiat?: WalletPreferencesPreferredFiat;
  readonly autoLock?: WalletPreferencesAutoLock;
  readonly notificationsEnabled?: boolean;
  readonly incomingTransactionNotifications?: boolean;
  readonly completedTransactionNotifications?: boolean;
  readonly securityNotifications?: boolean;
  readonly updateNotifications?: boolean;
  readonly showTransactionAmounts?: boolean;
}

export function getGetWalletPreferencesUrl(): string {
  return "/api/wallet/preferences";
}

export function getWalletPreferences(init?: RequestInit): Promise<WalletPreferences> {
  return customFetch<WalletPreferences>(getGetWalletPreferencesUrl(), { ...init, method: "GET" });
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
export function updateWalletPreferences(
  changes: WalletPreferences,
  init?: RequestInit,
): Promise<WalletPreferences> {
  return customFetch<WalletPreferences>(getUpdateWalletPreferencesUrl(), {
    ...init,
    method: "PUT",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(changes),
  });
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
