// Pending cancels as the page makes them (one per server wallet, sent through
// the request runtime), over a session and a storage of the test's own.
import { cancelHold } from "../send/send-api";
import type { CancelSession } from "../send/cancels/pending-cancels";
import { PendingCancels } from "../send/cancels/pending-cancels";
import { pageTimers } from "../shared/timers";
import { GuardedStorage } from "../storage/page-storage";
import { memoryStorage } from "./memory-storage";

export interface SessionCancelsOptions {
  readonly storage?: GuardedStorage;
  readonly isRenewing?: (accessToken: string) => boolean;
}

/** `cancels` for a Send environment: the same instance for each wallet, all sharing one storage. */
export function sessionCancels(
  session: () => Promise<CancelSession>,
  options: SessionCancelsOptions = {},
): (walletId: string) => PendingCancels {
  const storage = options.storage ?? new GuardedStorage(memoryStorage());
  const byWallet = new Map<string, PendingCancels>();
  return (walletId) => {
    let cancels = byWallet.get(walletId);
    if (cancels === undefined) {
      cancels = new PendingCancels({
        walletId,
        storage,
        session,
        isRenewing: options.isRenewing ?? (() => false),
        send: (hold, accessToken, signal) => cancelHold(accessToken, hold, { signal }),
        timers: pageTimers,
      });
      byWallet.set(walletId, cancels);
    }
    return cancels;
  };
}
