import type { Fault } from "../faults";
import { jsonResponse } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { requireActiveWallet } from "../wallet-access";

/** The region decision for this machine: development runs on loopback, where every region is served. */
export const OPEN_REGION = {
  normalAccess: true,
  canCreateWallet: true,
  recoveryAvailable: true,
  code: null,
} as const;

/**
 * A fault that makes the region check answer `record` as it is, valid or
 * not: denials ("UK_REGION_BLOCKED", "VPN_PROXY_BLOCKED", ...) and broken
 * records are scripted this way, in tests and through the service's
 * OMBREVALE_DEV_SERVICE_FAULTS alike.
 */
export function regionRecordFault(record: unknown, times?: number): Fault {
  return { body: JSON.stringify(record), times };
}

/**
 * The region check. Without a bearer it answers for the connection alone;
 * with one it answers only for a live session that completed its second
 * factor, of a wallet that is not held: the interface never trusts a record
 * for anything less, and the service does not hand one out either.
 */
export function regionRoutes(sessions: Sessions): RouteDefinition[] {
  return [
    {
      method: "GET",
      pattern: "/region/access",
      handler: ({ request }) => {
        if (request.headers.authorization !== undefined) {
          const { wallet } = sessions.require(request, "factor-required");
          requireActiveWallet(wallet);
        }
        return jsonResponse(200, OPEN_REGION);
      },
    },
  ];
}
