// A route's terms as a preview shows them, and whether a route read back
// from the service, with the binding it would be signed under, still is
// what the user reviewed: recipient, amounts, fees, funding split, network,
// tier and policy version. A route that no longer is is never signed.
import { jsonEqual } from "./bindings";
import type { Route, RouteBinding } from "./route-model";
import { decimalSats, displayMinerFeeSats } from "./route-model";
import type { FundingSplit } from "./route-rules";
import { fundingSplit } from "./route-rules";

/** What a route's preview showed; the Send screen's prepared preview is one. */
export interface ShownRouteTerms {
  readonly recipient: string;
  readonly amountSats: string;
  readonly serviceFeeSats: string;
  /** The miner fee shown: a mixed route's includes its funding fee allowance. */
  readonly minerFeeSats: string;
  readonly totalDeductedSats: string;
  readonly network: string;
  readonly selectedTierId: string;
  readonly feePolicyVersion: string;
  readonly route?: { readonly direction: string; readonly split: FundingSplit };
}

/** A binding member written as the preview writes it; undefined for anything but a text or a number. */
export function bindingText(value: unknown): string | undefined {
  return typeof value === "string" || typeof value === "number" ? String(value) : undefined;
}

/** The funding sentence's figures of a route. */
export function routeSplit(route: Route): FundingSplit {
  return fundingSplit({
    direction: route.direction,
    amountSats: route.amountSats,
    minerFeeSats: route.minerFeeSats,
    privateContributionSats: route.privateContributionSats,
    mainnetContributionSats: route.mainnetContributionSats,
    fundingFeeMaxSats: route.fundingFeeMaxSats,
  });
}

/**
 * The rate a route charged, in basis points: its service fee over the
 * Private-funded part of the amount (all of it for a payout from Private,
 * at most the private contribution otherwise), to the nearest basis point.
 * 0 when nothing was charged; undefined when a fee has no Private-funded
 * basis or exceeds it, which no fee rule gives.
 */
export function routeFeeBps(route: Route): number | undefined {
  const amount = decimalSats(route.amountSats);
  const fee = decimalSats(route.serviceFeeSats);
  const contribution = decimalSats(route.privateContributionSats ?? "0");
  if (amount === undefined || fee === undefined || contribution === undefined) {
    return undefined;
  }
  if (fee === 0n) {
    return 0;
  }
  const basis = route.direction === "PRIVATE_TO_MAINNET" || contribution > amount ? amount : contribution;
  if (basis === 0n || fee > basis) {
    return undefined;
  }
  return Number((fee * 20_000n + basis) / (2n * basis));
}

/** True when `route`, signed under `binding`, is still exactly what `shown` showed. */
export function isShownRoute(route: Route, binding: RouteBinding, shown: ShownRouteTerms): boolean {
  const miner = displayMinerFeeSats(route);
  return (
    shown.route !== undefined &&
    route.direction === shown.route.direction &&
    route.destination === shown.recipient &&
    route.amountSats === shown.amountSats &&
    route.serviceFeeSats === shown.serviceFeeSats &&
    miner?.toString() === shown.minerFeeSats &&
    route.totalDebitSats === shown.totalDeductedSats &&
    route.network === shown.network &&
    jsonEqual(routeSplit(route), shown.route.split) &&
    binding.tierId === shown.selectedTierId &&
    bindingText(binding.policyVersion) === shown.feePolicyVersion
  );
}
