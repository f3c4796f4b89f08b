// The balance route as the wallet service reports it, and the few facts about
// it that every other route module reads.
import { z } from "zod";

import { sameId } from "../../shared/uuid";
import { ROUTE_STATES } from "../records/judgement";

export const ROUTE_DIRECTIONS = ["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"] as const;
export type RouteDirection = (typeof ROUTE_DIRECTIONS)[number];

export { ROUTE_STATES };
export type RouteState = (typeof ROUTE_STATES)[number];

export const TERMINAL_FAILURE_STATES: readonly string[] = ["FAILED", "CANCELLED", "FROZEN"];

export function isRouteDirection(value: unknown): value is RouteDirection {
  return typeof value === "string" && (ROUTE_DIRECTIONS as readonly string[]).includes(value);
}

/**
 * A binding as the service wrote it. Members are kept with their JSON types:
 * comparisons are of JSON values, so "900" and 900 differ.
 */
export type RouteBinding = Readonly<Record<string, unknown>>;

export const routeBindingSchema = z.record(z.string(), z.unknown());

/**
 * The members of a route this interface reads. Everything else the service
 * sends is dropped; the binding is kept whole.
 */
export const routeSchema = z.object({
  id: z.string().optional(),
  routeId: z.string().optional(),
  direction: z.string().optional(),
  state: z.string().optional(),
  network: z.string().optional(),
  destination: z.string().optional(),
  amountSats: z.string().optional(),
  serviceFeeSats: z.string().optional(),
  minerFeeSats: z.string().optional(),
  totalDebitSats: z.string().optional(),
  privateContributionSats: z.string().optional(),
  mainnetContributionSats: z.string().optional(),
  fundingFeeMaxSats: z.string().optional(),
  fundingTxid: z.string().nullable().optional(),
  reserveWithdrawalTxid: z.string().nullable().optional(),
  authorization: z.string().nullable().optional(),
  authorizationBinding: routeBindingSchema.nullable().optional(),
  signingAttempted: z.boolean().optional(),
  approvalState: z.string().nullable().optional(),
  errorCode: z.string().nullable().optional(),
});
export type Route = z.infer<typeof routeSchema>;

const TXID = /^[0-9a-f]{64}$/i;
const DECIMAL = /^(0|[1-9]\d*)$/;

export function isTxid(value: unknown): value is string {
  return typeof value === "string" && TXID.test(value);
}

export function isDecimalText(value: unknown): value is string {
  return typeof value === "string" && DECIMAL.test(value);
}

/** A decimal amount text as an exact integer; anything else is undefined. */
export function decimalSats(value: unknown): bigint | undefined {
  return isDecimalText(value) ? BigInt(value) : undefined;
}

/**
 * The route's id: id and routeId must name the same id where both are
 * given. Undefined when neither is given or they differ.
 */
export function routeIdOf(route: Route): string | undefined {
  const { id, routeId } = route;
  if (id !== undefined && routeId !== undefined && !sameId(id, routeId)) {
    return undefined;
  }
  const value = id ?? routeId;
  return value === undefined || value === "" ? undefined : value;
}

/**
 * True when a read of a route is of the route `routeId` (in either case):
 * an answer that names another route, or none, is never taken for it.
 */
export function namesRoute(route: Route, routeId: string): boolean {
  return sameId(routeIdOf(route), routeId);
}

/** A service route id as one path segment: ids come from outside and are never trusted as paths. */
export function routeSegment(routeId: string): string {
  return encodeURIComponent(routeId);
}

/** True for routes whose funding involves the private balance and so carries the four split members. */
export function carriesSplit(direction: unknown, privateContributionSats: unknown): boolean {
  if (direction === "MIXED_TO_MAINNET") {
    return true;
  }
  const pc = typeof privateContributionSats === "string" ? decimalSats(privateContributionSats) : undefined;
  return pc !== undefined && pc > 0n;
}

/** The miner fee a route shows: the payout fee plus, for mixed routes, the funding fee allowance. */
export function displayMinerFeeSats(route: Route): bigint | undefined {
  const miner = decimalSats(route.minerFeeSats);
  if (miner === undefined) {
    return undefined;
  }
  if (route.direction !== "MIXED_TO_MAINNET") {
    return miner;
  }
  const allowance = decimalSats(route.fundingFeeMaxSats ?? "0");
  return allowance === undefined ? undefined : miner + allowance;
}

/** Merges a later read of the same route over an earlier one (members the later leaves out are kept). */
export function mergeRoute(earlier: Route, later: Route): Route {
  const merged: Record<string, unknown> = { ...earlier };
  for (const [key, value] of Object.entries(later)) {
    if (value !== undefined) {
      merged[key] = value;
    }
  }
  return merged;
}
