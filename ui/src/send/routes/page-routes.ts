// The balance routes over the page's service client, desktop session and
// native bridge.
import { apiRequest } from "../../api/api-request";
import { bearerHeader } from "../../api/bearer";
import { sha256Hex } from "../../crypto/sha256-hex";
import { nativeWallet } from "../../native/native-wallet";
import type { DesktopSession } from "../../session/service-session";
import { getDesktopSession, readWithDesktopSession } from "../../session/service-session";
import { pageCancels } from "../cancels/page-cancels";
import type { RouteChainDeps, RouteRecords } from "./route-chain";
import type { RouteTransport } from "./route-api";
import { routeApi, withPendingCancels } from "./route-api";
import type { AccessGate } from "./route-gate";
import { gatedRouteDeps } from "./route-gate";
import { BalanceRouteSession } from "./route-session";

export const ACTIVE_WALLET_CHANGED = "The active wallet changed.";

/** The wallet a route belongs to: its server wallet id, device and local wallet. */
export interface RouteWallet {
  readonly walletId: string;
  readonly deviceId: string;
  readonly localWalletId: string;
}

function sameWallet(session: DesktopSession, wallet: RouteWallet): boolean {
  return session.walletId === wallet.walletId && session.deviceId === wallet.deviceId && session.local.wallet_id === wallet.localWalletId;
}

function sessionRequest(session: DesktopSession, path: string, init: Parameters<RouteTransport>[1]): Promise<unknown> {
  return apiRequest<unknown>(path, {
    method: init.method,
    headers: { authorization: bearerHeader(session.accessToken) },
    ...(init.body === undefined ? {} : { body: init.body }),
    cache: "no-store",
  });
}

const pageTransport: RouteTransport = async (path, init) => sessionRequest(await getDesktopSession(), path, init);

/** The page's route steps; `records` is the Send screen's original-payment store for the signed-in wallet. */
export function pageRouteDeps(records: RouteRecords, wallet: RouteWallet): RouteChainDeps {
  // Cancels go out with the wallet's session as it is when they are sent, never another wallet's.
  const api = withPendingCancels(routeApi(pageTransport), pageCancels(wallet.walletId));
  const readRoute = (routeId: string) =>
    readWithDesktopSession((session) => {
      if (!sameWallet(session, wallet)) {
        return Promise.reject(new Error(ACTIVE_WALLET_CHANGED));
      }
      return routeApi((path, init) => sessionRequest(session, path, init)).read(routeId);
    });
  return {
    api,
    records,
    native: {
      authorizeSend: (binding, password) => nativeWallet.authorizeSend(binding, password),
      signApprovedBitcoin: (envelope, psbt, binding, capability, authorization) =>
        nativeWallet.signAuthorizedApprovedBitcoin(envelope, psbt, binding, capability, authorization),
      signCanonical: (payload, binding, capability, authorization) =>
        nativeWallet.signAuthorizedCanonicalAuthorization(payload, binding, capability, authorization),
    },
    readRoute,
    now: () => new Date(),
    randomUUID: () => crypto.randomUUID(),
    sha256Hex: (text) => sha256Hex(text),
    sleep: (ms) => new Promise((resolve) => globalThis.setTimeout(resolve, ms)),
  };
}

/** The wallet's route session; `gate` guards every step that authorises, signs or submits. */
export function pageBalanceRoutes(records: RouteRecords, wallet: RouteWallet, gate: AccessGate): BalanceRouteSession {
  return new BalanceRouteSession(gatedRouteDeps(pageRouteDeps(records, wallet), gate));
}
