// Whether the wallet an enrolment began with is still the one in use: a
// verification for one wallet must not complete another. The wallet is the
// native wallet (its id and device key) and its wallet at the service (the
// service's wallet and device ids); the access token is left out, because a
// renewal in the gap hands the same wallet a new token.
import type { PublicWalletInfo } from "../../native/native-wallet";
import type { DesktopSession } from "../../session/service-session";

export interface EnrolmentIdentity {
  readonly walletId: string;
  readonly devicePublicKey: string;
  readonly serverWalletId: string;
  readonly deviceId: string;
}

export function enrolmentIdentity(local: PublicWalletInfo, session: DesktopSession): EnrolmentIdentity {
  return {
    walletId: local.wallet_id,
    devicePublicKey: local.device_public_key,
    serverWalletId: session.walletId,
    deviceId: session.deviceId,
  };
}

export function sameEnrolmentIdentity(a: EnrolmentIdentity, b: EnrolmentIdentity): boolean {
  return (
    a.walletId === b.walletId &&
    a.devicePublicKey === b.devicePublicKey &&
    a.serverWalletId === b.serverWalletId &&
    a.deviceId === b.deviceId
  );
}
