import { describe, expect, it } from "vitest";

import type { RouteQuoteTerms } from "./bindings";
import {
  AUTHORISATION_EXPIRED,
  CANONICAL_BINDING_CHANGED,
  checkFreshResumeBinding,
  compareBindings,
  FEE_EXEMPTION_MISMATCH,
  fieldMismatch,
  proposeBinding,
  requireAuthorizeLifetime,
  resumeBinding,
  REVIEWED_ROUTE_MISMATCH,
  reviewAgainstQuote,
  verifyRouteBinding,
} from "./bindings";
import { NOW, ROUTE_ID, sampleRoute, WALLET } from "../../testing/route-fixtures";

const QUOTE: RouteQuoteTerms = {
  direction: "MAINNET_TO_PRIVATE",
  network: "regtest",
  destination: "ov1recipient",
  amountSats: "900",
  serviceFeeSats: "50",
  minerFeeSats: "20",
  totalRequiredSats: "970",
  privateContributionSats: "0",
  mainnetContributionSats: "950",
  fundingFeeMaxSats: "20",
  tierId: "standard",
  feeExemptionRevision: "3",
  feeExempt: false,
};
const MIXED: RouteQuoteTerms = {
  ...QUOTE,
  direction: "MIXED_TO_MAINNET",
  destination: "bcrt1qrecipient",
  amountSats: "500",
  serviceFeeSats: "20",
  minerFeeSats: "30",
  totalRequiredSats: "590",
  privateContributionSats: "300",
  mainnetContributionSats: "250",
  fundingFeeMaxSats: "40",
  feeExemptionRevision: undefined,
  feeExempt: undefined,
};

function propose(quote: RouteQuoteTerms = QUOTE) {
  return proposeBinding({ quote, policyVersion: "7", now: NOW, randomUUID: () => "nonce-1" });
}

describe("proposed binding", () => {
  it("carries the quote's figures, a nonce and a 15-minute expiry", () => {
    expect(propose()).toEqual({
      routeDirection: "MAINNET_TO_PRIVATE",
      network: "regtest",
      recipient: "ov1recipient",
      amountSats: "900",
      serviceFeeSats: "50",
      tierId: "standard",
      maxFeeSats: "20",
      totalDebitSats: "970",
      feeExemptionRevision: "3",
      feeExempt: false,
      policyVersion: "7",
      prepareNonce: "nonce-1",
      expiresAt: "2026-12-14T20:15:00.000Z",
    });
  });

  it("adds the split members for a mixed route, the payout fee as the withdrawal fee", () => {
    expect(propose(MIXED)).toMatchObject({
      privateContributionSats: "300",
      mainnetContributionSats: "250",
      withdrawalMinerFeeSats: "30",
      fundingFeeMaxSats: "40",
    });
    expect(propose({ ...QUOTE, privateContributionSats: "100" })).toMatchObject({ withdrawalMinerFeeSats: "0" });
    expect(propose()).not.toHaveProperty("privateContributionSats");
  });
});

describe("binding comparison", () => {
  const proposed = propose(MIXED);
  const issued = { ...proposed, kind: "balance_route", walletId: WALLET };
  it.each([
    ["the same binding with the service's members", proposed, { ...proposed, kind: "balance_route", walletId: WALLET }, undefined],
    ["expiresAt 1 ms off", proposed, { ...proposed, expiresAt: "2026-12-14T20:15:00.001Z" }, fieldMismatch("expiresAt")],
    ["an amount as a number", proposed, { ...proposed, amountSats: 500 }, fieldMismatch("amountSats")],
    ["a compared member added", proposed, { ...proposed, operationId: ROUTE_ID }, fieldMismatch("operationId")],
    ["a split member changed", proposed, { ...proposed, fundingFeeMaxSats: "41" }, fieldMismatch("fundingFeeMaxSats")],
    ["an issued binding with an extra member", issued, { ...issued, extra: 1 }, CANONICAL_BINDING_CHANGED],
    ["an issued binding with walletId changed", issued, { ...issued, walletId: "other" }, CANONICAL_BINDING_CHANGED],
    ["an issued binding echoed exactly", issued, { ...issued }, undefined],
  ])("%s", (_name, reference, answer, failure) => {
    if (failure === undefined) {
      const result = compareBindings(reference, answer);
      expect(result).toEqual(answer);
      expect(Object.isFrozen(result)).toBe(true);
    } else {
      expect(() => compareBindings(reference, answer)).toThrow(failure);
    }
  });

  it("leaves the split members out for a route without private funds", () => {
    const plain = propose();
    expect(() => compareBindings(plain, { ...plain, fundingFeeMaxSats: "99" })).not.toThrow();
  });
});

describe("review against the quote", () => {
  const binding = { ...propose(), kind: "balance_route", walletId: WALLET };
  it.each([
    ["the matching binding", binding, QUOTE, undefined],
    ["another recipient", { ...binding, recipient: "ov1other" }, QUOTE, REVIEWED_ROUTE_MISMATCH],
    ["another tier", { ...binding, tierId: "fast" }, QUOTE, REVIEWED_ROUTE_MISMATCH],
    ["a revision that is not a positive integer", { ...binding, feeExemptionRevision: "03" }, { ...QUOTE, feeExemptionRevision: "03" }, FEE_EXEMPTION_MISMATCH],
    ["feeExempt as text", { ...binding, feeExempt: "false" }, QUOTE, FEE_EXEMPTION_MISMATCH],
    ["a numeric revision read as text", { ...binding, feeExemptionRevision: 3 }, { ...QUOTE, feeExemptionRevision: 3 }, undefined],
  ])("%s", (_name, reviewed, quote, failure) => {
    const check = () => reviewAgainstQuote(reviewed, quote, "7");
    if (failure === undefined) {
      expect(check).not.toThrow();
    } else {
      expect(check).toThrow(failure);
    }
  });

  it("refuses a policy version other than the proposed text", () => {
    expect(() => reviewAgainstQuote(binding, QUOTE, "8")).toThrow(REVIEWED_ROUTE_MISMATCH);
    expect(() => reviewAgainstQuote({ ...binding, policyVersion: 7 }, QUOTE, "7")).toThrow(REVIEWED_ROUTE_MISMATCH);
  });
});

describe("resume binding", () => {
  const saved = {
    ...propose(MIXED),
    kind: "balance_route",
    walletId: WALLET,
    customerPolicySha256: "old",
    operationId: "old-op",
  };

  it("takes the route id, a fresh expiry that outlives the token, and the policy hash when given", () => {
    const later = new Date(NOW.getTime() + 60_000);
    const fresh = resumeBinding({ saved, routeId: ROUTE_ID, now: later, customerPolicySha256: "abc" });
    expect(fresh).toEqual({ ...saved, operationId: ROUTE_ID, expiresAt: "2026-12-14T20:16:00.000Z", customerPolicySha256: "abc" });
    expect(resumeBinding({ saved, routeId: ROUTE_ID, now: later })).not.toHaveProperty("customerPolicySha256");
    expect(() => requireAuthorizeLifetime(fresh, later)).not.toThrow();
  });

  it("accepts a fresh binding that differs from the saved one only in its expiry", () => {
    const first = resumeBinding({ saved, routeId: ROUTE_ID, now: NOW });
    const second = resumeBinding({ saved, routeId: ROUTE_ID, now: new Date(NOW.getTime() + 90_000) });
    expect(() => checkFreshResumeBinding(first, second)).not.toThrow();
    expect(() => checkFreshResumeBinding(first, { ...second, amountSats: "501" })).toThrow(fieldMismatch("amountSats"));
    expect(() => checkFreshResumeBinding(first, { ...second, note: "x" })).toThrow(CANONICAL_BINDING_CHANGED);
  });
});

describe("authorisation lifetime", () => {
  it.each([
    ["11 minutes left", "2026-12-14T20:11:00.000Z", true],
    ["1 ms short of 11 minutes", "2026-12-14T20:10:59.999Z", false],
    ["whole seconds as a number", Math.floor(NOW.getTime() / 1000) + 15 * 60, true],
    ["an unreadable expiry", "soon", false],
  ])("%s", (_name, expiresAt, passes) => {
    const check = () => requireAuthorizeLifetime({ expiresAt }, NOW);
    if (passes) {
      expect(check).not.toThrow();
    } else {
      expect(check).toThrow(AUTHORISATION_EXPIRED);
    }
  });
});

describe("a route's saved binding", () => {
  const route = sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED");
  const binding = {
    kind: "balance_route",
    walletId: WALLET,
    routeDirection: "MIXED_TO_MAINNET",
    network: "regtest",
    recipient: "bcrt1qrecipient",
    amountSats: "500",
    serviceFeeSats: "20",
    maxFeeSats: "30",
    totalDebitSats: "590",
    privateContributionSats: "300",
    mainnetContributionSats: "250",
    fundingFeeMaxSats: "40",
  };
  it.each([
    ["matching", binding, true],
    ["of another wallet", { ...binding, walletId: "wallet-2" }, false],
    ["without kind", { ...binding, kind: undefined }, false],
    ["with another contribution", { ...binding, mainnetContributionSats: "251" }, false],
    ["missing", null, false],
  ])("%s", (_name, saved, passes) => {
    const check = () => verifyRouteBinding(saved, route, WALLET);
    if (passes) {
      expect(check).not.toThrow();
    } else {
      expect(check).toThrow("The original payment's authorized details could not be verified.");
    }
  });
});
