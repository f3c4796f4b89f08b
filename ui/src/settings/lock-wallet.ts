// "Lock Now" and the way to local wallet removal: the native lock comes
// first and never waits for the wallet service. A lock the core refused
// leaves the wallet as it was: nothing is recorded, the session stays and
// the page stays, so the user is never told a lock happened that did not.
import { nativeWallet } from "../native/native-wallet";
import {
  getWalletSessionIdentitySnapshot,
  recordAuditEvent,
  resetDesktopSession,
} from "../session/service-session";
import { WALLET_SETUP_PATH, walletRemovalPath } from "../shell/routes";

export type LockOutcome = "locked" | "lock-failed";

export interface LockPorts {
  readonly lock: () => Promise<unknown>;
  readonly publicInfo: () => Promise<{ readonly wallet_id: string }>;
  readonly serverWallet: () => string | null;
  readonly recordLocked: (serverWallet: string) => void;
  readonly resetSession: () => void;
}

const pagePorts: LockPorts = {
  lock: () => nativeWallet.lock(),
  publicInfo: () => nativeWallet.publicInfo(),
  serverWallet: getWalletSessionIdentitySnapshot,
  recordLocked: (serverWallet) => recordAuditEvent("WALLET_LOCKED", serverWallet),
  resetSession: resetDesktopSession,
};

async function lockAndReset(ports: LockPorts): Promise<LockOutcome> {
  const serverWallet = ports.serverWallet();
  try {
    await ports.lock();
  } catch {
    return "lock-failed";
  }
  if (serverWallet !== null) {
    ports.recordLocked(serverWallet);
  }
  ports.resetSession();
  return "locked";
}

export async function lockNow(navigate: (path: string) => void, ports: LockPorts = pagePorts): Promise<LockOutcome> {
  const outcome = await lockAndReset(ports);
  if (outcome === "locked") {
    navigate(WALLET_SETUP_PATH);
  }
  return outcome;
}

/** Locks, then opens the set-up screen's removal form for the wallet that was active. */
export async function removeActiveWallet(
  navigate: (path: string) => void,
  ports: LockPorts = pagePorts,
): Promise<LockOutcome> {
  const active = await ports.publicInfo().catch(() => null);
  const outcome = await lockAndReset(ports);
  if (outcome === "locked") {
    navigate(active === null ? WALLET_SETUP_PATH : walletRemovalPath(active.wallet_id));
  }
  return outcome;
}
