import { getGetWalletPreferencesQueryOptions } from "../api/client/wallet-preferences";

/** The cache key of a wallet's preferences; every reader and the save queue share it. */
export function walletPreferencesQueryKey(walletId: string | null) {
  return getGetWalletPreferencesQueryOptions(walletId).queryKey;
}
