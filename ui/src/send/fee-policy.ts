// The fee policy the Send screen offers: the service's published tiers, or
// six built-in ones while no policy is known, with their names and windows.
import { formatFiat } from "../payments/fiat";
import { isFeeBps } from "./checks/sats";
import type { FeePolicyReply, FeeTier } from "./send-api";

export const BUILT_IN_TIER_IDS = ["economy", "standard", "enhanced", "priority", "accelerated", "express"] as const;
export type BuiltInTierId = (typeof BUILT_IN_TIER_IDS)[number];

/** A tier as the screen offers it. */
export interface OfferedTier {
  /** The tier's id, or its name where the service gave only that. */
  readonly id: string;
  /** After the policy's internalFeeEnabled switch: 0 when internal fees are off. */
  readonly feeBps: number;
  /** feeBps / 100. */
  readonly feePercent: number;
  readonly completionDelaySeconds: number | undefined;
  /** True for the six tiers offered without a policy. */
  readonly builtIn: boolean;
}

/** The policy as fetched, with the wall-clock time of the fetch. */
export interface FetchedPolicy {
  readonly policy: FeePolicyReply;
  readonly fetchedAtMs: number;
}

/** A preview needs a policy fetched at most this long ago. */
export const POLICY_MAX_AGE_MS = 90_000;
export const POLICY_REFRESH_MS = 30_000;

export const BUILT_IN_TIERS: readonly OfferedTier[] = [
  builtIn("economy", 50, 259_200),
  builtIn("standard", 100, 86_400),
  builtIn("enhanced", 150, 21_600),
  builtIn("priority", 200, 7_200),
  builtIn("accelerated", 250, 3_600),
  builtIn("express", 300, 1_200),
];

function builtIn(id: BuiltInTierId, feeBps: number, completionDelaySeconds: number): OfferedTier {
  return { id, feeBps, feePercent: feeBps / 100, completionDelaySeconds, builtIn: true };
}

/** Whether internal fees apply: absent counts as true. */
export function internalFeeEnabled(policy: FeePolicyReply | undefined): boolean {
  return policy?.internalFeeEnabled !== false;
}

/**
 * The tiers offered: the policy's enabled tiers sorted by `order` (fees 0
 * when internal fees are off), or the built-in six without a policy. A tier
 * with neither id nor name cannot be selected, and one whose rate is not a
 * whole number of basis points from 0 to 10000 cannot be a fee's ceiling:
 * both are left out.
 */
export function offeredTiers(policy: FeePolicyReply | undefined): readonly OfferedTier[] {
  if (policy === undefined) {
    return BUILT_IN_TIERS;
  }
  const charging = internalFeeEnabled(policy);
  return policy.tiers
    .filter((tier) => tier.enabled && tierKey(tier) !== undefined && isFeeBps(tier.feeBps))
    .sort((a, b) => a.order - b.order)
    .map((tier) => {
      const feeBps = charging ? tier.feeBps : 0;
      return {
        id: tierKey(tier) ?? "",
        feeBps,
        feePercent: feeBps / 100,
        completionDelaySeconds: tier.completionDelaySeconds ?? undefined,
        builtIn: false,
      };
    });
}

function tierKey(tier: FeeTier): string | undefined {
  return tier.id ?? tier.name;
}

/** The tier whose id equals `feeTierId`, else the first offered; undefined when none is offered. */
export function selectedTier(tiers: readonly OfferedTier[], feeTierId: string | undefined): OfferedTier | undefined {
  return tiers.find((tier) => tier.id === feeTierId) ?? tiers[0];
}

/** The built-in tier an id names (ignoring case), which gives the tier its localised name. */
export function builtInTierName(id: string): BuiltInTierId | undefined {
  const lower = id.toLowerCase();
  return BUILT_IN_TIER_IDS.find((name) => name === lower);
}

/** Whether a policy fetched at `fetchedAtMs` may still back a preview at `nowMs`. */
export function policyFresh(fetched: FetchedPolicy | undefined, nowMs: number): boolean {
  return fetched !== undefined && nowMs - fetched.fetchedAtMs <= POLICY_MAX_AGE_MS;
}

export type WindowUnit = "day" | "hour" | "minute";

/** A completion window: n units, or one of the built-in tiers' fixed texts, or nothing. */
export type TierWindow =
  | { readonly kind: "count"; readonly count: number; readonly unit: WindowUnit }
  | { readonly kind: "fixed"; readonly tier: BuiltInTierId }
  | { readonly kind: "none" };

/**
 * The window of a tier: at least a day counts whole days (rounded up), at
 * least an hour whole hours, else minutes (at least one). A delay that is
 * missing, zero or negative gives a built-in tier its fixed text and a
 * policy tier none.
 */
export function tierWindow(tier: OfferedTier): TierWindow {
  const seconds = tier.completionDelaySeconds;
  if (seconds === undefined || !(seconds > 0)) {
    const fixed = tier.builtIn ? builtInTierName(tier.id) : undefined;
    return fixed === undefined ? { kind: "none" } : { kind: "fixed", tier: fixed };
  }
  if (seconds >= 86_400) {
    return { kind: "count", count: Math.ceil(seconds / 86_400), unit: "day" };
  }
  if (seconds >= 3_600) {
    return { kind: "count", count: Math.ceil(seconds / 3_600), unit: "hour" };
  }
  return { kind: "count", count: Math.max(1, Math.ceil(seconds / 60)), unit: "minute" };
}

/**
 * The internal service-fee cap in `currency`'s minor units: the cap in GBP
 * minor units times the currency's rate over the GBP rate (both minor units
 * per BTC), halves rounded up. Both rates are in minor units, so the ratio
 * carries each currency's own decimals (yen and won have none). Undefined
 * when an input is missing or not a non-negative integer, or the GBP rate is 0.
 */
export function feeCapMinor(
  capGbpMinor: number | string | undefined,
  gbpRateMinorPerBtc: string | undefined,
  currencyRateMinorPerBtc: string | undefined,
): bigint | undefined {
  const cap = integerOf(capGbpMinor);
  const gbp = integerOf(gbpRateMinorPerBtc);
  const rate = integerOf(currencyRateMinorPerBtc);
  if (cap === undefined || gbp === undefined || rate === undefined || gbp === 0n) {
    return undefined;
  }
  return (cap * rate * 2n + gbp) / (gbp * 2n);
}

function integerOf(value: number | string | undefined): bigint | undefined {
  if (typeof value === "number") {
    return Number.isSafeInteger(value) && value >= 0 ? BigInt(value) : undefined;
  }
  return typeof value === "string" && /^(0|[1-9]\d{0,30})$/.test(value) ? BigInt(value) : undefined;
}

/** The cap as shown: formatted in the locale with the currency's own decimals. */
export function feeCapText(
  capGbpMinor: number | string | undefined,
  gbpRateMinorPerBtc: string | undefined,
  currencyRateMinorPerBtc: string | undefined,
  currency: string,
  locale: string,
): string | undefined {
  const minor = feeCapMinor(capGbpMinor, gbpRateMinorPerBtc, currencyRateMinorPerBtc);
  return minor === undefined ? undefined : formatFiat(minor, locale, currency);
}
