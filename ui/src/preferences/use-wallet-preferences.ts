import { useGetWalletPreferences } from "../api/client/wallet-preferences";
import { useWalletSessionIdentity } from "../session/use-session-identity";

/**
 * The fully signed-in wallet's preferences. Every consumer reads through the
 * same key, so one request serves them all; without such a wallet nothing is
 * requested and the data stays undefined.
 */
export function useWalletPreferences() {
  return useGetWalletPreferences(useWalletSessionIdentity());
}
