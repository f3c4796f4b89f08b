import { describe, expect, it } from "vitest";

import type { OfferedTier } from "./fee-policy";
import { BUILT_IN_TIERS, feeCapMinor, feeCapText, offeredTiers, policyFresh, selectedTier, tierWindow } from "./fee-policy";
import type { FeePolicyReply } from "./send-api";
import { fundsCheckFingerprint, newPaymentTriple, reviewedTermsKey, ReviewedTermsMemory } from "./terms";

const policy: FeePolicyReply = {
  version: 4,
  serviceFeeCapGbpMinor: 2500,
  tiers: [
    { id: "express", enabled: true, order: 2, feeBps: 300, completionDelaySeconds: 5400 },
    { name: "Custom", enabled: true, order: 1, feeBps: 75, completionDelaySeconds: 0 },
    { id: "economy", enabled: false, order: 0, feeBps: 50, completionDelaySeconds: 259_200 },
    { enabled: true, order: 3, feeBps: 10 },
  ],
};

describe("offered tiers", () => {
  it("offers the built-in six without a policy", () => {
    expect(offeredTiers(undefined).map((tier) => [tier.id, tier.feeBps, tier.feePercent])).toEqual([
      ["economy", 50, 0.5],
      ["standard", 100, 1],
      ["enhanced", 150, 1.5],
      ["priority", 200, 2],
      ["accelerated", 250, 2.5],
      ["express", 300, 3],
    ]);
  });

  it("offers a policy's enabled, named tiers by order", () => {
    expect(offeredTiers(policy).map((tier) => [tier.id, tier.feeBps])).toEqual([
      ["Custom", 75],
      ["express", 300],
    ]);
  });

  it.each([
    ["above 100 %", 20_000],
    ["negative", -1],
    ["a fraction of a basis point", 99.5],
    ["not a number", Number.NaN],
  ])("leaves out a tier whose rate is %s, which could be no fee's ceiling", (_name, feeBps) => {
    const rated = { ...policy, tiers: [...policy.tiers, { id: "standard", enabled: true, order: 0, feeBps }] };
    expect(offeredTiers(rated).map((tier) => tier.id)).toEqual(["Custom", "express"]);
    expect(offeredTiers({ ...rated, internalFeeEnabled: false }).map((tier) => tier.id)).toEqual(["Custom", "express"]);
  });

  it("offers the rates at either end of the range", () => {
    const ends = { ...policy, tiers: [{ id: "free", enabled: true, order: 0, feeBps: 0 }, { id: "all", enabled: true, order: 1, feeBps: 10_000 }] };
    expect(offeredTiers(ends).map((tier) => [tier.id, tier.feeBps])).toEqual([
      ["free", 0],
      ["all", 10_000],
    ]);
  });

  it("charges nothing when internal fees are off", () => {
    expect(offeredTiers({ ...policy, internalFeeEnabled: false }).map((tier) => tier.feePercent)).toEqual([0, 0]);
  });

  it("selects the tier asked for, else the first", () => {
    const tiers = offeredTiers(policy);
    expect(selectedTier(tiers, "express")?.id).toBe("express");
    expect(selectedTier(tiers, "gone")?.id).toBe("Custom");
    expect(selectedTier([], undefined)).toBeUndefined();
  });

  it("backs a preview with a policy at most 90 s old", () => {
    expect(policyFresh({ policy, fetchedAtMs: 1_000 }, 91_000)).toBe(true);
    expect(policyFresh({ policy, fetchedAtMs: 1_000 }, 91_001)).toBe(false);
    expect(policyFresh(undefined, 0)).toBe(false);
  });
});

describe("tierWindow", () => {
  const policyTier = (seconds: number | undefined): OfferedTier => ({
    id: "custom",
    feeBps: 0,
    feePercent: 0,
    completionDelaySeconds: seconds,
    builtIn: false,
  });

  it.each([
    [259_200, { kind: "count", count: 3, unit: "day" }],
    [86_401, { kind: "count", count: 2, unit: "day" }],
    [86_400, { kind: "count", count: 1, unit: "day" }],
    [5_400, { kind: "count", count: 2, unit: "hour" }],
    [3_600, { kind: "count", count: 1, unit: "hour" }],
    [1_200, { kind: "count", count: 20, unit: "minute" }],
    [1, { kind: "count", count: 1, unit: "minute" }],
    [0, { kind: "none" }],
    [-5, { kind: "none" }],
    [undefined, { kind: "none" }],
  ])("a policy tier of %s s shows %j", (seconds, window) => {
    expect(tierWindow(policyTier(seconds))).toEqual(window);
  });

  it("gives a built-in tier without a delay its fixed window", () => {
    const express = BUILT_IN_TIERS[5];
    expect(express && tierWindow({ ...express, completionDelaySeconds: 0 })).toEqual({ kind: "fixed", tier: "express" });
  });
});

describe("the internal fee cap", () => {
  it.each([
    // £25.00 at 5,000,000.00 GBP and 6,000,000.00 EUR per BTC: €30.00.
    [2500, "500000000", "600000000", "EUR", 3000n, "€30.00"],
    // Yen and won have no minor unit: at ¥9,500,000 and £50,000.00 per BTC, £25.00 is ¥4,750.
    [2500, "5000000", "9500000", "JPY", 4750n, "¥4,750"],
    [2500, "5000000", "90000000", "KRW", 45000n, "₩45,000"],
    // Half a cent rounds up.
    [1, "200", "101", "USD", 1n, "$0.01"],
  ])("a cap of %i pence at GBP %s and %s %s is %s minor units", (cap, gbp, rate, currency, minor, text) => {
    expect(feeCapMinor(cap, gbp, rate)).toBe(minor);
    expect(feeCapText(cap, gbp, rate, currency, "en-US")).toBe(`\u2066${text}\u2069`);
  });

  it("is unknown without both rates or with a zero GBP rate", () => {
    expect(feeCapMinor(2500, undefined, "100")).toBeUndefined();
    expect(feeCapMinor(2500, "0", "100")).toBeUndefined();
    expect(feeCapMinor("25.5", "100", "100")).toBeUndefined();
  });
});

describe("terms and identity", () => {
  const terms = {
    transferType: "private",
    sourceBalance: "private" as const,
    destinationType: "ombrevale-private",
    recipient: "umbra1abc",
    amountSats: "1000",
    serviceFeeSats: "10",
    minerFeeSats: "0",
    totalDeductedSats: "1010",
    tierId: "standard",
    policyVersion: "4",
    feeBps: 100,
    feeExemptionRevision: "1",
    feeExempt: false,
  };

  it("keys the reviewed terms in a fixed order, leaving out what a kind has not", () => {
    expect(reviewedTermsKey(terms)).toBe(
      '{"transferType":"private","sourceBalance":"private","destinationType":"ombrevale-private","recipient":"umbra1abc","amountSats":"1000","serviceFeeSats":"10","minerFeeSats":"0","totalDeductedSats":"1010","tierId":"standard","policyVersion":"4","feeBps":100,"feeExemptionRevision":"1","feeExempt":false}',
    );
  });

  it("reports a change of terms only against earlier terms", () => {
    const memory = new ReviewedTermsMemory();
    expect(memory.review(terms)).toBe(false);
    expect(memory.review({ ...terms })).toBe(false);
    expect(memory.review({ ...terms, feeExempt: true })).toBe(true);
    memory.clear();
    expect(memory.review(terms)).toBe(false);
  });

  it("fingerprints the form with the recipient trimmed", () => {
    const input = {
      walletId: "w",
      type: "bitcoin" as const,
      recipient: " bcrt1q ",
      amount: "0.1",
      tierId: undefined,
      policyVersion: "4",
      externalFundingSource: "private-first" as const,
    };
    expect(fundsCheckFingerprint(input)).toBe(
      '{"walletId":"w","type":"bitcoin","recipient":"bcrt1q","amount":"0.1","tierId":null,"policyVersion":"4","externalFundingSource":"private-first"}',
    );
    expect(fundsCheckFingerprint({ ...input, recipient: "bcrt1q" })).toBe(fundsCheckFingerprint(input));
    expect(fundsCheckFingerprint({ ...input, externalFundingSource: "mainnet-only" })).not.toBe(fundsCheckFingerprint(input));
  });

  it("makes three ids from the random source it is given", () => {
    let next = 0;
    expect(newPaymentTriple(() => `id-${String(++next)}`)).toEqual({ paymentIntentId: "id-1", idempotencyKey: "id-2", nonce: "id-3" });
  });
});
