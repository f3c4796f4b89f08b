// The payments panel's reads in the page: the wallet's local payment history
// and each payment's status path with the desktop session of that wallet.
import { readOperationStatus } from "../send/send-api";
import { OriginalPaymentStore } from "../send/records/store";
import { readWithDesktopSession } from "../session/service-session";
import { withTimeLimit } from "../shared/time-limit";
import { pageTimers } from "../shared/timers";
import { guardedPageStorage } from "../storage/page-storage";
import type { ProgressDeps } from "./progress-tracker";

export const ACTIVE_WALLET_CHANGED = "The active wallet changed.";
/** A status read that hangs would hold up every later round. */
export const STATUS_READ_LIMIT_MS = 8_000;

export function pageProgressDeps(walletId: string): ProgressDeps {
  const store = new OriginalPaymentStore(guardedPageStorage);
  return {
    walletId,
    readHistory: (id) => store.readHistory(id),
    readStatus: (identity) =>
      readWithDesktopSession((session) => {
        if (session.walletId !== walletId) {
          return Promise.reject(new Error(ACTIVE_WALLET_CHANGED));
        }
        return withTimeLimit({ ms: STATUS_READ_LIMIT_MS }, (signal) =>
          readOperationStatus(session.accessToken, identity, { signal }),
        );
      }),
    timers: pageTimers,
  };
}
