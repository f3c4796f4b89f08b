// Satoshi texts and the fee rule every quote is held to.
import { MAX_SUPPLY_SATS } from "../../payments/amounts";

/** The smallest Bitcoin output the network relays. */
export const NETWORK_MINIMUM_SATS = 294n;
/** The bridge funding minimums a route may name. */
export const BRIDGE_MINIMUMS: readonly bigint[] = [294n, 330n, 540n, 546n];

const DECIMAL = /^(0|[1-9]\d*)$/;

/** A decimal text without sign or leading zeros, at most the supply; undefined otherwise. */
export function decimalSats(value: unknown): bigint | undefined {
  if (typeof value !== "string" || value.length > 20 || !DECIMAL.test(value)) {
    return undefined;
  }
  const sats = BigInt(value);
  return sats <= MAX_SUPPLY_SATS ? sats : undefined;
}

const MAX_SUPPLY = Number(MAX_SUPPLY_SATS);

/** A JSON integer amount: a safe integer at least `minimum` and at most the supply. */
export function safeSats(value: unknown, minimum: number): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= minimum && value <= MAX_SUPPLY;
}

/** Whether `value` is an integer number of basis points from 0 to 10000. */
export function isFeeBps(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 10_000;
}

/** The service fee for `basis` sats: ceil(basis × bps / 10000), at most `cap`. */
export function serviceFeeFor(basis: bigint, feeBps: number, cap: bigint): bigint {
  const fee = (basis * BigInt(feeBps) + 9_999n) / 10_000n;
  return fee < cap ? fee : cap;
}

export function minSats(a: bigint, b: bigint): bigint {
  return a < b ? a : b;
}

export function maxSats(a: bigint, b: bigint): bigint {
  return a > b ? a : b;
}
