// Fixtures shared by the route tests: a scripted route transport that fails
// on any request a test did not announce, a record store, and sample routes.
import { expect } from "vitest";

import type { RouteChainDeps, RouteNative, RouteRecords } from "../send/routes/route-chain";
import { KnownRouteId } from "../send/routes/route-chain";
import type { RouteTransport } from "../send/routes/route-api";
import { routeApi } from "../send/routes/route-api";
import type { Route, RouteBinding } from "../send/routes/route-model";
import { displayMinerFeeSats } from "../send/routes/route-model";
import type { ShownRouteTerms } from "../send/routes/route-terms";
import { routeSplit } from "../send/routes/route-terms";
import { sameId } from "../shared/uuid";

export const WALLET = "wallet-1";
export const ROUTE_ID = "0b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d";
/** A route of the service's other than the one being paid. */
export const OTHER_ROUTE_ID = "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13";
export const TXID = "ab".repeat(32);
export const NOW = new Date("2026-12-14T20:00:00.000Z");

type Handler = (body: unknown) => unknown;

export interface ScriptedRoutes {
  readonly transport: RouteTransport;
  /** Announces the next request to `key` ("POST /path") and its answer; a function answer may throw. */
  on(key: string, answer: unknown): void;
  readonly sent: { key: string; body: unknown }[];
  /** Fails when an announced request was never sent. */
  done(): void;
}

export function scriptedRoutes(): ScriptedRoutes {
  const queues = new Map<string, Handler[]>();
  const sent: { key: string; body: unknown }[] = [];
  return {
    sent,
    on(key, answer) {
      const handler: Handler = typeof answer === "function" ? (answer as Handler) : () => structuredClone(answer);
      queues.set(key, [...(queues.get(key) ?? []), handler]);
    },
    transport(path, init) {
      const key = `${init.method} ${path}`;
      const body: unknown = init.body === undefined ? undefined : JSON.parse(init.body);
      sent.push({ key, body });
      const handler = queues.get(key)?.shift();
      if (handler === undefined) {
        expect.fail(`unexpected request ${key}`);
      }
      try {
        return Promise.resolve(handler(body));
      } catch (error: unknown) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
    },
    done() {
      const left = [...queues.entries()].filter(([, handlers]) => handlers.length > 0).map(([key]) => key);
      expect(left).toEqual([]);
    },
  };
}

/** A record store of one wallet, holding at most one route id, and the terms kept for routes by id. */
export interface FakeRecords extends RouteRecords {
  recorded: string | undefined;
  readonly terms: Map<string, RouteBinding>;
}

/** `signed`: the terms kept for routes signed before, by route id. */
export function fakeRecords(recorded?: string, signed: Iterable<readonly [string, RouteBinding]> = []): FakeRecords {
  // Route ids compare as the store compares them: a UUID in either case is one id.
  const termsOf = (routeId: string) => [...records.terms].find(([kept]) => sameId(kept, routeId))?.[1];
  const records: FakeRecords = {
    recorded,
    terms: new Map(signed),
    write(routeId, signedUnder) {
      if (termsOf(routeId) !== undefined) {
        throw new KnownRouteId();
      }
      if (records.recorded !== undefined && !sameId(records.recorded, routeId)) {
        throw new Error("Verify the original payment before creating another payment.");
      }
      records.terms.set(routeId, signedUnder);
      records.recorded = routeId;
    },
    knows(routeId) {
      return [records.recorded, ...records.terms.keys()].some((known) => sameId(known, routeId));
    },
    signedTerms(routeId) {
      return termsOf(routeId);
    },
    closeCancelled(route) {
      const id = route.id ?? route.routeId;
      if (route.state !== "CANCELLED" || (records.recorded !== undefined && !sameId(records.recorded, id))) {
        return false;
      }
      records.recorded = undefined;
      return true;
    },
  };
  return records;
}

export function fakeNative(): RouteNative & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    authorizeSend: (binding) => {
      calls.push(`authorize_send ${binding}`);
      return Promise.resolve("capability-1");
    },
    signApprovedBitcoin: () => {
      calls.push("sign_authorized_approved_bitcoin");
      return Promise.resolve("c2lnbmVk");
    },
    signCanonical: (payload) => {
      calls.push(`sign_authorized_canonical_authorization ${payload}`);
      return Promise.resolve("signature-1");
    },
  };
}

export function chainDeps(
  scripted: ScriptedRoutes,
  records: RouteRecords,
  native: RouteNative,
  now: () => Date = () => NOW,
): RouteChainDeps {
  const api = routeApi(scripted.transport);
  return {
    api,
    native,
    records,
    readRoute: (routeId) => api.read(routeId),
    now,
    randomUUID: () => "6f1d6c1e-0d0a-4c55-9b3a-111111111111",
    sha256Hex: (text) => Promise.resolve(`sha-of-${String(text.length)}`.padEnd(64, "0")),
    sleep: () => Promise.resolve(),
  };
}

/** A route of the given direction and state with figures that add up. */
export function sampleRoute(direction: string, state: string, extra: Partial<Route> = {}): Route {
  const mixed = direction === "MIXED_TO_MAINNET";
  return {
    id: ROUTE_ID,
    direction,
    state,
    network: "regtest",
    destination: "bcrt1qrecipient",
    amountSats: "500",
    serviceFeeSats: "20",
    minerFeeSats: "30",
    totalDebitSats: mixed ? "590" : "550",
    privateContributionSats: mixed ? "300" : "0",
    mainnetContributionSats: mixed ? "250" : "0",
    fundingFeeMaxSats: mixed ? "40" : "0",
    signingAttempted: false,
    ...extra,
  };
}

/** The binding the service issued for `route`: its figures, a tier, a policy version and a nonce. */
export function bindingOf(route: Route, extra: Record<string, unknown> = {}): RouteBinding {
  const split = route.direction === "MIXED_TO_MAINNET";
  return {
    kind: "balance_route",
    walletId: WALLET,
    routeDirection: route.direction,
    network: route.network,
    recipient: route.destination,
    amountSats: route.amountSats,
    serviceFeeSats: route.serviceFeeSats,
    tierId: "standard",
    maxFeeSats: route.minerFeeSats,
    totalDebitSats: route.totalDebitSats,
    ...(split
      ? {
          privateContributionSats: route.privateContributionSats,
          mainnetContributionSats: route.mainnetContributionSats,
          withdrawalMinerFeeSats: route.minerFeeSats,
          fundingFeeMaxSats: route.fundingFeeMaxSats,
        }
      : {}),
    policyVersion: "7",
    prepareNonce: "6f1d6c1e-0d0a-4c55-9b3a-222222222222",
    expiresAt: "2026-12-14T20:15:00.000Z",
    networkFeeSats: route.minerFeeSats,
    ...extra,
  };
}

/** What a route preview shows of `route` signed under `binding`. */
export function shownTerms(route: Route, binding: RouteBinding): ShownRouteTerms {
  return {
    recipient: route.destination ?? "",
    amountSats: route.amountSats ?? "",
    serviceFeeSats: route.serviceFeeSats ?? "",
    minerFeeSats: String(displayMinerFeeSats(route) ?? ""),
    totalDeductedSats: route.totalDebitSats ?? "",
    network: route.network ?? "",
    selectedTierId: String(binding.tierId),
    feePolicyVersion: String(binding.policyVersion),
    route: { direction: route.direction ?? "", split: routeSplit(route) },
  };
}
