// The Send controller's environment in the page: the real service client,
// native bridge, session, storage and timers.
import { inDesktopShell } from "../api/desktop-shell";
import { nativeWallet, onSecurityChange } from "../native/native-wallet";
import { getDesktopSession, readWithDesktopSession } from "../session/service-session";
import { pageTimers } from "../shared/timers";
import { guardedPageStorage } from "../storage/page-storage";
import { pageCancels } from "./cancels/page-cancels";
import { pagePaymentRequests } from "./payment-requests";
import { OriginalPaymentStore } from "./records/store";
import { pageBalanceRoutes } from "./routes/page-routes";
import { storeRouteRecords } from "./routes/route-records";
import type { SendEnvironment, SendNative } from "./send-controller";

function signed(signature: string | undefined): string {
  if (signature === undefined || signature === "") {
    throw new Error("SEND_LOCAL_SIGNING_FAILED");
  }
  return signature;
}

export const pageSendNative: SendNative = {
  isWatchOnly: async () => (await nativeWallet.publicInfo()).wallet_kind === "watch_only",
  publicBitcoinAccount: (network) => nativeWallet.publicBitcoinAccount(network),
  authorizeSend: (binding, password) => nativeWallet.authorizeSend(binding, password),
  signAuthorizedTransaction: async (intent, binding, capability, authorization) =>
    signed(await nativeWallet.signAuthorizedTransaction(intent, binding, capability, authorization)),
  signAuthorizedApprovedBitcoin: (envelope, psbt, binding, capability, authorization) =>
    nativeWallet.signAuthorizedApprovedBitcoin(envelope, psbt, binding, capability, authorization),
  securityState: async () => (await nativeWallet.status()).state,
  onSecurityChange: (handler) => onSecurityChange(() => handler()),
};

/** What the screen supplies: its access check, navigation, toasts and query refresh. */
export type ScreenHooks = Pick<SendEnvironment, "isNormalAccessCurrent" | "navigate" | "toast" | "refreshQueries">;

export function pageSendEnvironment(hooks: ScreenHooks): SendEnvironment {
  const storage = new OriginalPaymentStore(guardedPageStorage);
  return {
    ...hooks,
    requests: pagePaymentRequests,
    native: pageSendNative,
    session: getDesktopSession,
    readWithSession: readWithDesktopSession,
    desktop: inDesktopShell(),
    storage,
    timers: pageTimers,
    now: () => Date.now(),
    randomUUID: () => crypto.randomUUID(),
    cancels: pageCancels,
    routes: (session, gate) =>
      pageBalanceRoutes(
        storeRouteRecords(storage, session.walletId),
        { walletId: session.walletId, deviceId: session.deviceId, localWalletId: session.local.wallet_id },
        gate,
      ),
  };
}
