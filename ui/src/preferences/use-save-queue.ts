import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { updateWalletPreferences } from "../api/client/wallet-preferences";
import { getWalletSessionIdentitySnapshot } from "../session/service-session";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { SESSION_REQUIRED_MESSAGE, WalletPreferencesSaveQueue } from "./save-queue";

export interface WalletPreferencesSaver {
  /** Saves a partial record; answers the stored record or fails with a message to show. */
  readonly save: (changes: WalletPreferences) => Promise<WalletPreferences>;
  /** True while any save is queued or running. */
  readonly pending: boolean;
}

const noSubscription = () => () => undefined;

/**
 * The Settings page's save queue: one per mounted page and signed-in wallet,
 * disposed when the page closes or the wallet changes.
 */
export function useWalletPreferencesSaveQueue(): WalletPreferencesSaver {
  const queryClient = useQueryClient();
  const walletId = useWalletSessionIdentity();
  const [queue, setQueue] = useState<WalletPreferencesSaveQueue | null>(null);

  useEffect(() => {
    const next = new WalletPreferencesSaveQueue({
      queryClient,
      walletId,
      currentWalletId: getWalletSessionIdentitySnapshot,
      put: updateWalletPreferences,
    });
    setQueue(next);
    return () => next.dispose();
  }, [queryClient, walletId]);

  const pending = useSyncExternalStore(
    queue === null ? noSubscription : queue.subscribe,
    () => queue?.pending ?? false,
  );
  const save = useCallback(
    (changes: WalletPreferences) =>
      queue === null ? Promise.reject(new Error(SESSION_REQUIRED_MESSAGE)) : queue.save(changes),
    [queue],
  );
  return { save, pending };
}
