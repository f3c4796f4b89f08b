// Stand-in for the service session until its module lands; only the members
// the preferences need, with their agreed signatures.
import type { PublicWalletInfo } from "../native/native-wallet";

export interface DesktopSession {
  readonly walletId: string;
  readonly deviceId: string;
  readonly accessToken: string;
  readonly mfaComplete: boolean;
  readonly local: PublicWalletInfo;
}

export function subscribeDesktopSession(listener: (session: DesktopSession | null) => void): () => void {
  void listener;
  return () => undefined;
}

/** The fully signed-in wallet's id: none until the session exists. */
export function getWalletSessionIdentitySnapshot(): string | null {
  return null;
}
