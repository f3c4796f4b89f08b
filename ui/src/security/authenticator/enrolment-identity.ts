// Whether the native wallet and the service session are still the ones an
// enrolment began with: a verification for one must not complete another.
import type { PublicWalletInfo } from "../../native/native-wallet";
import type { DesktopSession } from "../../session/service-session";

export interface EnrolmentIdentity {
  readonly walletId: string;
  readonly devicePublicKey: string;
  readonly accessToken: string;
  readonly serverWalletId: string;
  readonly deviceId: string;
}

export function enrolmentIdentity(local: PublicWalletInfo, session: DesktopSession): EnrolmentIdentity {
  return {
    walletId: local.wallet_id,
    devicePublicKey: local.device_public_key,
    accessToken: session.accessToken,
    serverWalletId: session.walletId,
    deviceId: session.deviceId,
  };
}

export function sameEnrolmentIdentity(a: EnrolmentIdentity, b: EnrolmentIdentity): boolean {
  return (
    a.walletId === b.walletId &&
    a.devicePublicKey === b.devicePublicKey &&
    a.accessToken === b.accessToken &&
    a.serverWalletId === b.serverWalletId &&
    a.deviceId === b.deviceId
  );
}
