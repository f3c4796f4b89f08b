// What the gates use of the service session, as one object that tests can
// stand in for. The application passes nothing and gets the real module.
import * as serviceSession from "../session/service-session";
import type { DesktopSession } from "../session/service-session";

export type { DesktopSession } from "../session/service-session";

export interface GateSessionPort {
  getDesktopSession(): Promise<DesktopSession>;
  resetDesktopSession(): void;
  verifyCurrentWalletAccess(session: DesktopSession): Promise<boolean>;
  subscribeDesktopSession(listener: (session: DesktopSession | null) => void): () => void;
  /** Whether a refusal of `token` is the end of a session being renewed rather than a denial. */
  isRenewingDesktopSession(token: string): boolean;
  /** The wallet identity key the sign-in manager has marked as held, or null. */
  getWalletHoldSnapshot(): string | null;
  subscribeWalletHold(listener: (held: string | null) => void): () => void;
  isWalletSecurityHold(error: unknown): boolean;
}

export const serviceSessionPort: GateSessionPort = {
  getDesktopSession: () => serviceSession.getDesktopSession(),
  resetDesktopSession: () => serviceSession.resetDesktopSession(),
  verifyCurrentWalletAccess: (session) => serviceSession.verifyCurrentWalletAccess(session),
  subscribeDesktopSession: (listener) => serviceSession.subscribeDesktopSession(listener),
  isRenewingDesktopSession: (token) => serviceSession.isRenewingDesktopSession(token),
  getWalletHoldSnapshot: () => serviceSession.getWalletHoldSnapshot(),
  subscribeWalletHold: (listener) => serviceSession.subscribeWalletHold(listener),
  isWalletSecurityHold: (error) => serviceSession.isWalletSecurityHold(error),
};
