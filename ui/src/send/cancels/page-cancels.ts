// Each wallet's pending cancels in the page: one per server wallet for the
// page's life, so a cancel sent as the Send screen goes away still finishes,
// renewal and retry included, after the screen is gone.
import { getDesktopSession, isRenewingDesktopSession } from "../../session/service-session";
import { pageTimers } from "../../shared/timers";
import { guardedPageStorage } from "../../storage/page-storage";
import { cancelHold } from "../send-api";
import { PendingCancels } from "./pending-cancels";

const byWallet = new Map<string, PendingCancels>();

/** The pending cancels of the server wallet `walletId`. */
export function pageCancels(walletId: string): PendingCancels {
  let cancels = byWallet.get(walletId);
  if (cancels === undefined) {
    cancels = new PendingCancels({
      walletId,
      storage: guardedPageStorage,
      session: getDesktopSession,
      isRenewing: isRenewingDesktopSession,
      send: (hold, accessToken, signal) => cancelHold(accessToken, hold, { signal }),
      timers: pageTimers,
    });
    byWallet.set(walletId, cancels);
  }
  return cancels;
}
