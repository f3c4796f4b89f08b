// A stand-in for the service session as the gates see it: tests publish
// sign-ins and holds by hand and script each sign-in's answer.
import { vi } from "vitest";

import type { PublicWalletInfo } from "../native/native-wallet";
import type { DesktopSession, GateSessionPort } from "../gates/session-port";
import { isWalletSecurityHold } from "../session/service-session";

export function walletInfo(changes: Partial<PublicWalletInfo> = {}): PublicWalletInfo {
  return {
    wallet_id: "local-1",
    wallet_name: "Main",
    wallet_identity_public_key: "identity-key-1",
    transaction_public_key: "transaction-key-1",
    device_public_key: "device-key-1",
    ombrevale_address: "ombrevale-address-1",
    bitcoin_test_account: "",
    protocol_version: 1,
    crypto_suite: "ed25519",
    backup_verified: true,
    wallet_kind: "full",
    capabilities: {
      can_unlock: true,
      can_sign: true,
      can_authenticate: true,
      can_bind_server: true,
      can_withdraw: true,
    },
    watch_only_source: null,
    watch_only_format: null,
    watch_only_network: null,
    ...changes,
  };
}

let tokens = 0;

/** A new session object (and token) for the wallet of `local`. */
export function desktopSession(
  changes: Partial<Omit<DesktopSession, "local">> = {},
  local: PublicWalletInfo = walletInfo(),
): DesktopSession {
  tokens += 1;
  return {
    walletId: "server-1",
    deviceId: "device-1",
    accessToken: `token-${String(tokens)}`,
    mfaComplete: true,
    local,
    ...changes,
  };
}

export interface FakeGateSession extends GateSessionPort {
  readonly getDesktopSession: ReturnType<typeof vi.fn<() => Promise<DesktopSession>>>;
  readonly resetDesktopSession: ReturnType<typeof vi.fn<() => void>>;
  readonly verifyCurrentWalletAccess: ReturnType<typeof vi.fn<(session: DesktopSession) => Promise<boolean>>>;
  readonly isRenewingDesktopSession: ReturnType<typeof vi.fn<(token: string) => boolean>>;
  /** Tells the subscribers of a newly published sign-in (or none). */
  publish(session: DesktopSession | null): void;
  /** Sets the hold snapshot and tells its subscribers. */
  setHold(identity: string | null): void;
  readonly sessionListenerCount: () => number;
}

export function createFakeGateSession(): FakeGateSession {
  const sessionListeners = new Set<(session: DesktopSession | null) => void>();
  const holdListeners = new Set<(held: string | null) => void>();
  let hold: string | null = null;
  return {
    getDesktopSession: vi.fn<() => Promise<DesktopSession>>(() => Promise.reject(new Error("no sign-in scripted"))),
    resetDesktopSession: vi.fn<() => void>(),
    verifyCurrentWalletAccess: vi.fn<(session: DesktopSession) => Promise<boolean>>(() => Promise.resolve(true)),
    isRenewingDesktopSession: vi.fn<(token: string) => boolean>(() => false),
    subscribeDesktopSession(listener) {
      sessionListeners.add(listener);
      return () => sessionListeners.delete(listener);
    },
    getWalletHoldSnapshot: () => hold,
    subscribeWalletHold(listener) {
      holdListeners.add(listener);
      return () => holdListeners.delete(listener);
    },
    isWalletSecurityHold,
    publish(session) {
      for (const listener of [...sessionListeners]) {
        listener(session);
      }
    },
    setHold(identity) {
      if (identity === hold) {
        return;
      }
      hold = identity;
      for (const listener of [...holdListeners]) {
        listener(identity);
      }
    },
    sessionListenerCount: () => sessionListeners.size,
  };
}
