/* eslint-disable @typescript-eslint/no-unused-vars -- a stub keeps the agreed signatures */
// Stub of the service-session module's agreed exports, so that the gates
// build before the session module itself is merged; the merge replaces this
// file whole. Sign-in is not built here: every sign-in call fails.
import type { PublicWalletInfo } from "../native/native-wallet";
import { ApiRuntimeError } from "../api/runtime-error";

export type AuditEventType =
  | "WALLET_CREATED"
  | "WALLET_UNLOCKED"
  | "WALLET_LOCKED"
  | "TOTP_ENROLLED"
  | "TOTP_VERIFIED"
  | "RECOVERY_PACKAGE_UPLOADED"
  | "RECOVERY_PACKAGE_DELETED";

export interface DesktopSession {
  readonly walletId: string;
  readonly deviceId: string;
  readonly accessToken: string;
  readonly mfaComplete: boolean;
  readonly local: PublicWalletInfo;
}

export class SessionSupersededError extends Error {
  override readonly name = "SessionSupersededError";
  constructor() {
    super("Desktop wallet session was superseded before authentication completed.");
  }
}

const NOT_BUILT = "The service session is not part of this build yet.";

export function getDesktopSession(): Promise<DesktopSession> {
  return Promise.reject(new Error(NOT_BUILT));
}

export function authenticateWithTotp(_code: string, _backupCode: boolean): Promise<DesktopSession> {
  return Promise.reject(new Error(NOT_BUILT));
}

export function markDesktopSessionMfaComplete(_expected?: DesktopSession): Promise<DesktopSession> {
  return Promise.reject(new SessionSupersededError());
}

export function readWithDesktopSession<T>(_task: (session: DesktopSession) => Promise<T>): Promise<T> {
  return Promise.reject(new Error(NOT_BUILT));
}

export function resetDesktopSession(): void {}

export function completeRestoredDesktopSession(
  _summary: PublicWalletInfo,
  _requestText: string,
  _payloadBase64: string,
  _signatureBase64: string,
): Promise<DesktopSession> {
  return Promise.reject(new Error(NOT_BUILT));
}

export function verifyCurrentWalletAccess(_session: DesktopSession): Promise<boolean> {
  return Promise.resolve(false);
}

export function subscribeDesktopSession(_listener: (session: DesktopSession | null) => void): () => void {
  return () => {};
}

export function getWalletSessionIdentitySnapshot(): string | null {
  return null;
}

export function getWalletHoldSnapshot(): string | null {
  return null;
}

export function subscribeWalletHold(_listener: (held: string | null) => void): () => void {
  return () => {};
}

export function isWalletSecurityHold(error: unknown): boolean {
  return (
    error instanceof ApiRuntimeError &&
    error.details.status === 423 &&
    error.code === "WALLET_SECURITY_HOLD"
  );
}

export function recordAuditEvent(_type: AuditEventType, _walletId: string): void {}

export function uploadAuditEvents(_accessToken: string, _walletId: string): Promise<void> {
  return Promise.resolve();
}
