// The service session of the web interface: one manager for the page, built
// on the real clocks, storage, request runtime and native bridge. Screens use
// these functions; tests build their own manager with stand-ins.
import { apiRequest } from "../api/api-request";
import { apiUrl } from "../api/api-url";
import { inDesktopShell } from "../api/desktop-shell";
import { plainFetch } from "../api/plain-fetch";
import { subscribeRejectedApiSession } from "../api/rejected-session";
import { sha256Hex } from "../crypto/sha256-hex";
import { nativeWallet, type PublicWalletInfo } from "../native/native-wallet";
import { pageTimers } from "../shared/timers";
import { guardedPageStorage } from "../storage/page-storage";
import type { AuditEventType } from "./audit-queue";
import {
  type DesktopSession,
  DesktopSessionManager,
  isSameSignIn,
  type SessionManagerDependencies,
} from "./session-manager";

export type { AuditEventType } from "./audit-queue";
export { isWalletSecurityHold, SessionSupersededError } from "./errors";
export type { DesktopSession } from "./session-manager";

/** The page's own facilities, each looked up when used so tests may replace them. */
export function pageSessionDependencies(): SessionManagerDependencies {
  return {
    wallClock: () => Date.now(),
    monotonicClock: () => performance.now(),
    randomUUID: () => crypto.randomUUID(),
    storage: guardedPageStorage,
    request: apiRequest,
    plainFetch,
    apiUrl,
    native: {
      publicInfo: () => nativeWallet.publicInfo(),
      signRecoveryDeviceEnrollment: (walletId, devicePublicKey, nonce, expiresAt) =>
        nativeWallet.signRecoveryDeviceEnrollment(walletId, devicePublicKey, nonce, expiresAt),
      bindServerWallet: (localWalletId, serverWalletId) =>
        nativeWallet.bindServerWallet(localWalletId, serverWalletId),
      signChallenge: (challenge) => nativeWallet.signChallenge(challenge),
    },
    isDesktopShell: inDesktopShell,
    subscribeRejectedSession: subscribeRejectedApiSession,
    sha256Hex,
    timers: pageTimers,
    warn: (message) => console.warn(message),
  };
}

const manager = new DesktopSessionManager(pageSessionDependencies());

/** The current session, or a new sign-in; concurrent callers share one sign-in. */
export function getDesktopSession(): Promise<DesktopSession> {
  return manager.getDesktopSession();
}

/** A new sign-in with an authenticator code, or a backup code when `backupCode` is set. */
export function authenticateWithTotp(code: string, backupCode: boolean): Promise<DesktopSession> {
  return manager.authenticateWithTotp(code, backupCode);
}

/** Republishes the current session as fully signed in once the service accepted a code for it. */
export function markDesktopSessionMfaComplete(expected?: DesktopSession): Promise<DesktopSession> {
  return manager.markDesktopSessionMfaComplete(expected);
}

/** Runs `task` with the session; once more with a fresh session of the same wallet if the token was refused. */
export function readWithDesktopSession<T>(task: (session: DesktopSession) => Promise<T>): Promise<T> {
  return manager.readWithDesktopSession(task);
}

export function resetDesktopSession(): void {
  manager.reset();
}

/** The sign-in of a wallet just restored under the service's grant. */
export function completeRestoredDesktopSession(
  summary: PublicWalletInfo,
  requestText: string,
  payloadBase64: string,
  signatureBase64: string,
): Promise<DesktopSession> {
  return manager.completeRestoredDesktopSession(summary, requestText, payloadBase64, signatureBase64);
}

/** Whether the session is still the one in force and its wallet's access is active and not held. */
export function verifyCurrentWalletAccess(session: DesktopSession): Promise<boolean> {
  return manager.verifyCurrentWalletAccess(session);
}

/**
 * Whether `token` is that of an expired session being renewed for the same
 * wallet: a refusal of it is the end of its lifetime, not a denial.
 */
export function isRenewingDesktopSession(token: string): boolean {
  return manager.isRenewing(token);
}

/**
 * Whether `next` renews `previous`: the same server wallet, device and native
 * wallet, signed in to the same degree. Such a change shows no other data and
 * tears no screen down.
 */
export function isSessionRenewal(previous: DesktopSession | null, next: DesktopSession | null): boolean {
  return previous !== null && next !== null && isSameSignIn(previous, next);
}

export function subscribeDesktopSession(listener: (session: DesktopSession | null) => void): () => void {
  return manager.subscribe(listener);
}

/** The fully signed-in wallet's server id, or null. */
export function getWalletSessionIdentitySnapshot(): string | null {
  return manager.identitySnapshot;
}

/** The identity key of the held wallet, or null. */
export function getWalletHoldSnapshot(): string | null {
  return manager.hold.snapshot;
}

export function subscribeWalletHold(listener: (held: string | null) => void): () => void {
  return manager.hold.subscribe(listener);
}

export function recordAuditEvent(type: AuditEventType, walletId: string): void {
  manager.audit.record(type, walletId);
}

export function uploadAuditEvents(accessToken: string, walletId: string): Promise<void> {
  return manager.audit.upload(accessToken, walletId);
}
