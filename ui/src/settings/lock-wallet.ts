// "Lock Now" and the way to local wallet removal: the native lock comes
// first and never waits for the wallet service.
import { nativeWallet } from "../native/native-wallet";
import {
  getWalletSessionIdentitySnapshot,
  recordAuditEvent,
  resetDesktopSession,
} from "../session/service-session";
import { WALLET_SETUP_PATH, walletRemovalPath } from "../shell/routes";

async function lockAndReset(): Promise<void> {
  const serverWallet = getWalletSessionIdentitySnapshot();
  await nativeWallet.lock().catch(() => undefined);
  if (serverWallet !== null) {
    recordAuditEvent("WALLET_LOCKED", serverWallet);
  }
  resetDesktopSession();
}

export async function lockNow(navigate: (path: string) => void): Promise<void> {
  await lockAndReset();
  navigate(WALLET_SETUP_PATH);
}

/** Locks, then opens the set-up screen's removal form for the wallet that was active. */
export async function removeActiveWallet(navigate: (path: string) => void): Promise<void> {
  const active = await nativeWallet.publicInfo().catch(() => null);
  await lockAndReset();
  navigate(active === null ? WALLET_SETUP_PATH : walletRemovalPath(active.wallet_id));
}
