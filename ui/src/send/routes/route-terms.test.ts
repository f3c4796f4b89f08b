import { describe, expect, it } from "vitest";

import { bindingOf, sampleRoute, shownTerms } from "../../testing/route-fixtures";
import type { Route } from "./route-model";
import { isShownRoute, routeFeeBps } from "./route-terms";

describe("the rate a route charged", () => {
  it.each<[string, Route, number | undefined]>([
    ["a payout from Private: its fee over the whole amount", sampleRoute("PRIVATE_TO_MAINNET", "CREATED", { amountSats: "30000", serviceFeeSats: "300" }), 100],
    ["a fee rounded up to the sat, read to the nearest basis point", sampleRoute("PRIVATE_TO_MAINNET", "CREATED", { amountSats: "12345", serviceFeeSats: "62" }), 50],
    ["a mixed route: over the private contribution only", sampleRoute("MIXED_TO_MAINNET", "CREATED", { serviceFeeSats: "3" }), 100],
    ["a private contribution above the amount: over the amount", sampleRoute("MIXED_TO_MAINNET", "CREATED", { privateContributionSats: "600", serviceFeeSats: "5" }), 100],
    ["nothing charged on a route funded from Bitcoin alone", sampleRoute("MAINNET_TO_PRIVATE", "CREATED", { serviceFeeSats: "0" }), 0],
    ["a fee with no Private-funded amount", sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), undefined],
    ["a fee above its basis", sampleRoute("PRIVATE_TO_MAINNET", "CREATED", { serviceFeeSats: "501" }), undefined],
    ["an unreadable fee", sampleRoute("PRIVATE_TO_MAINNET", "CREATED", { serviceFeeSats: "2x" }), undefined],
  ])("%s", (_name, route, bps) => {
    expect(routeFeeBps(route)).toBe(bps);
  });
});

describe("a route read back against the preview that showed it", () => {
  const route = sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED");
  const binding = bindingOf(route);
  const shown = shownTerms(route, binding);

  it("is the route shown, with a policy version written as a number too", () => {
    expect(isShownRoute(route, binding, shown)).toBe(true);
    expect(isShownRoute(route, { ...binding, policyVersion: 7 }, shown)).toBe(true);
  });

  it.each<[string, Partial<Route>]>([
    ["another recipient", { destination: "bcrt1qother" }],
    ["another amount", { amountSats: "501" }],
    ["another service fee", { serviceFeeSats: "21" }],
    ["another miner fee", { minerFeeSats: "31" }],
    ["another funding fee allowance", { fundingFeeMaxSats: "41" }],
    ["another debit", { totalDebitSats: "591" }],
    ["another network", { network: "signet" }],
    ["another direction", { direction: "PRIVATE_TO_MAINNET" }],
    ["another private contribution", { privateContributionSats: "301" }],
    ["another mainnet contribution", { mainnetContributionSats: "249" }],
  ])("is not, read with %s", (_name, change) => {
    expect(isShownRoute({ ...route, ...change }, binding, shown)).toBe(false);
  });

  it.each<[string, Record<string, unknown>]>([
    ["another tier", { tierId: "express" }],
    ["another policy version", { policyVersion: "8" }],
    ["no policy version", { policyVersion: undefined }],
  ])("is not, bound with %s", (_name, change) => {
    expect(isShownRoute(route, { ...binding, ...change }, shown)).toBe(false);
  });

  it("is not when the preview showed no route", () => {
    expect(isShownRoute(route, binding, { ...shown, route: undefined })).toBe(false);
  });
});
