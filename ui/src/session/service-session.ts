// Stub of the service session module, with the agreed exports only: the
// session branch replaces this file when it is merged. Nothing signs in here.
/* eslint-disable @typescript-eslint/no-unused-vars -- the signatures are the agreement; the bodies do nothing */
import type { PublicWalletInfo } from "../native/native-wallet";

export interface DesktopSession {
  readonly walletId: string;
  readonly deviceId: string;
  readonly accessToken: string;
  readonly mfaComplete: boolean;
  readonly local: PublicWalletInfo;
}

export type AuditEventType =
  | "WALLET_CREATED"
  | "WALLET_UNLOCKED"
  | "WALLET_LOCKED"
  | "TOTP_ENROLLED"
  | "TOTP_VERIFIED"
  | "RECOVERY_PACKAGE_UPLOADED"
  | "RECOVERY_PACKAGE_DELETED";

export class SessionSupersededError extends Error {}

const unavailable = (): Promise<never> => Promise.reject(new Error("The service session is not available."));

export function getDesktopSession(): Promise<DesktopSession> {
  return unavailable();
}

export function authenticateWithTotp(_code: string, _backupCode: boolean): Promise<DesktopSession> {
  return unavailable();
}

export function markDesktopSessionMfaComplete(_expected?: DesktopSession): Promise<DesktopSession> {
  return unavailable();
}

export function readWithDesktopSession<T>(_task: (session: DesktopSession) => Promise<T>): Promise<T> {
  return unavailable();
}

export function resetDesktopSession(): void {}

export function completeRestoredDesktopSession(
  _summary: PublicWalletInfo,
  _requestText: string,
  _payloadBase64: string,
  _signatureBase64: string,
): Promise<DesktopSession> {
  return unavailable();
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

export function isWalletSecurityHold(_error: unknown): boolean {
  return false;
}

export function recordAuditEvent(_type: AuditEventType, _walletId: string): void {}

export function uploadAuditEvents(_accessToken: string, _walletId: string): Promise<void> {
  return Promise.resolve();
}
