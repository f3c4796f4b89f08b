import { describe, expect, it } from "vitest";

import type { RouteQuote } from "../send-api";
import { checkQuote, QUOTE_REASONS } from "./quote-check";
import { serviceFeeFor } from "./sats";

// Sound quotes of each kind; each case changes only what it is about.
const privateTransfer: RouteQuote = {
  direction: "PRIVATE_TO_PRIVATE",
  amountSats: "1000",
  serviceFeeSats: "10",
  minerFeeSats: "0",
  totalRequiredSats: "1010",
  privateAvailableSats: "1010",
  confirmedClientSats: "0",
  combinedAvailableSats: "1010",
  privateContributionSats: "1010",
  mainnetContributionSats: "0",
  fundingFeeMaxSats: "0",
  sufficient: true,
  requiresRouting: false,
  signerAvailable: true,
};

const privateToMainnet: RouteQuote = {
  direction: "PRIVATE_TO_MAINNET",
  amountSats: "10000",
  serviceFeeSats: "100",
  minerFeeSats: "500",
  totalRequiredSats: "10600",
  privateAvailableSats: "20000",
  confirmedClientSats: "0",
  combinedAvailableSats: "20000",
  privateContributionSats: "10600",
  mainnetContributionSats: "0",
  fundingFeeMaxSats: "0",
  privateFeeBasisSats: "10000",
  mainnetRecipientSats: "0",
  serviceFeeCapSats: "1000",
  feeBps: 100,
  sufficient: true,
  requiresRouting: true,
  signerAvailable: true,
};

const mixedToMainnet: RouteQuote = {
  ...privateToMainnet,
  direction: "MIXED_TO_MAINNET",
  serviceFeeSats: "30",
  totalRequiredSats: "10730",
  privateAvailableSats: "3000",
  confirmedClientSats: "8000",
  combinedAvailableSats: "11000",
  privateContributionSats: "3000",
  mainnetContributionSats: "7530",
  fundingFeeMaxSats: "200",
  bridgeFundingMinimumSats: "294",
  privateFeeBasisSats: "3000",
  mainnetRecipientSats: "7000",
  jointFundingVersion: 1,
};

const mainnetToPrivate: RouteQuote = {
  ...mixedToMainnet,
  direction: "MAINNET_TO_PRIVATE",
  totalRequiredSats: "10530",
  mainnetContributionSats: "7030",
  fundingFeeMaxSats: "500",
  feeExemptionRevision: "1",
  feeExempt: false,
};

// Funded from Mainnet alone: no Private share, so no Private-funded fee.
const mainnetOnlyCredit: RouteQuote = {
  ...mainnetToPrivate,
  serviceFeeSats: "0",
  totalRequiredSats: "10500",
  privateAvailableSats: "0",
  confirmedClientSats: "10500",
  privateContributionSats: "0",
  mainnetContributionSats: "0",
  privateFeeBasisSats: "0",
  mainnetRecipientSats: "10000",
};

const PASS = { ok: true };
const fails = (reason: string) => ({ ok: false, reason });

describe("checkQuote", () => {
  it.each([
    ["a plain private transfer", privateTransfer],
    ["a Private-funded Bitcoin payment", privateToMainnet],
    ["a combined-funding Bitcoin payment", mixedToMainnet],
    ["a Bitcoin payment to a private address with a Private share", mainnetToPrivate],
    ["a Bitcoin payment to a private address from Mainnet alone", mainnetOnlyCredit],
  ])("passes %s", (_name, quote) => {
    expect(checkQuote(quote)).toEqual(PASS);
  });

  it.each([
    ["an amount with a leading zero", { ...privateTransfer, amountSats: "007" }, QUOTE_REASONS.amounts],
    ["a negative amount", { ...privateTransfer, amountSats: "-1" }, QUOTE_REASONS.amounts],
    ["an amount above the supply", { ...privateTransfer, totalRequiredSats: "2100000000000001" }, QUOTE_REASONS.amounts],
    ["a fractional amount", { ...privateTransfer, minerFeeSats: "0.5" }, QUOTE_REASONS.amounts],
    // Whether a quote is routed decides its path and its fee rule; a quote that does not say cannot be held to either.
    ["a route to a private address that does not say it is routed", { ...mainnetToPrivate, requiresRouting: undefined }, QUOTE_REASONS.amounts],
    ["a private transfer that does not say it is not routed", { ...privateTransfer, requiresRouting: undefined }, QUOTE_REASONS.amounts],
    ["a routing flag that is no boolean", { ...privateTransfer, requiresRouting: "false" as unknown as boolean }, QUOTE_REASONS.amounts],
    ["an amount of 0", { ...privateTransfer, amountSats: "0" }, QUOTE_REASONS.insufficient],
    ["a quote that is not sufficient", { ...privateTransfer, sufficient: false }, QUOTE_REASONS.insufficient],
    ["a quote that does not say it is sufficient", { ...privateTransfer, sufficient: undefined }, QUOTE_REASONS.insufficient],
    ["a private transfer short of Private funds", { ...privateTransfer, privateAvailableSats: "1009" }, QUOTE_REASONS.privateBalance],
    ["a private transfer with a miner fee", { ...privateTransfer, minerFeeSats: "1", totalRequiredSats: "1011" }, QUOTE_REASONS.privateBalance],
    ["a routed quote without a signer", { ...privateToMainnet, signerAvailable: false }, QUOTE_REASONS.signer],
    ["an unknown direction", { ...privateToMainnet, direction: "SIDEWAYS" }, QUOTE_REASONS.unknownDirection],
  ])("refuses %s", (_name, quote: RouteQuote, reason) => {
    expect(checkQuote(quote)).toEqual(fails(reason));
  });

  describe("Private-funded Bitcoin payments", () => {
    const atAmount = (n: number, fee: number): RouteQuote => ({
      ...privateToMainnet,
      feeBps: 50,
      amountSats: String(n),
      serviceFeeSats: String(fee),
      totalRequiredSats: String(n + fee + 500),
      privateFeeBasisSats: String(n),
    });

    it.each([
      [293, 2, fails(QUOTE_REASONS.recipientMinimum)],
      [294, 2, PASS],
    ])("a recipient output of %i sats gives %j", (n, fee, result) => {
      expect(checkQuote(atAmount(n, fee))).toEqual(result);
    });

    it.each([
      ["a fee basis the rule does not give", { privateFeeBasisSats: "9999" }, QUOTE_REASONS.feeTerms],
      ["a Mainnet recipient share that does not close", { mainnetRecipientSats: "1" }, QUOTE_REASONS.feeTerms],
      ["fee terms above 100 %", { feeBps: 10_001 }, QUOTE_REASONS.feeTerms],
      ["fractional basis points", { feeBps: 1.5 }, QUOTE_REASONS.feeTerms],
      ["no fee cap", { serviceFeeCapSats: undefined }, QUOTE_REASONS.feeTerms],
      ["a fee the rule does not give", { serviceFeeSats: "99", totalRequiredSats: "10599" }, QUOTE_REASONS.feeMismatch],
      ["a fee above the cap", { serviceFeeCapSats: "50" }, QUOTE_REASONS.feeMismatch],
      ["Private funds short of the debit", { privateAvailableSats: "10599" }, QUOTE_REASONS.privateCover],
      ["no network fee", { minerFeeSats: "0", totalRequiredSats: "10100" }, QUOTE_REASONS.privateCover],
    ])("refuses %s", (_name, change: Partial<RouteQuote>, reason) => {
      expect(checkQuote({ ...privateToMainnet, ...change })).toEqual(fails(reason));
    });
  });

  describe("combined funding", () => {
    it.each([
      ["a bridge minimum of 300 even when every sum closes", { bridgeFundingMinimumSats: "300" }, QUOTE_REASONS.combined],
      ["no bridge minimum", { bridgeFundingMinimumSats: undefined }, QUOTE_REASONS.combined],
      ["a Private share smaller than the rule gives", { privateAvailableSats: "3500" }, QUOTE_REASONS.combined],
      ["another funding version", { jointFundingVersion: 2 }, QUOTE_REASONS.combined],
      ["a total that leaves out the funding fee", { totalRequiredSats: "10530" }, QUOTE_REASONS.combined],
      ["Mainnet funds short of the bridge", { confirmedClientSats: "7729" }, QUOTE_REASONS.bridgeCover],
    ])("refuses %s", (_name, change: Partial<RouteQuote>, reason) => {
      expect(checkQuote({ ...mixedToMainnet, ...change })).toEqual(fails(reason));
    });
  });

  describe("Bitcoin payments to a private address", () => {
    it.each([
      ["a debit that does not close", { totalRequiredSats: "10531" }, QUOTE_REASONS.debit],
      ["a bridge minimum of 300", { bridgeFundingMinimumSats: "300" }, QUOTE_REASONS.splitTerms],
      ["a fee exemption revision of 0", { feeExemptionRevision: "0" }, QUOTE_REASONS.splitTerms],
      ["an exemption that still charges", { feeExempt: true }, QUOTE_REASONS.splitTerms],
      ["an exemption flag that is not a boolean", { feeExempt: undefined }, QUOTE_REASONS.splitTerms],
      ["a funding fee other than the miner fee", { fundingFeeMaxSats: "499" }, QUOTE_REASONS.splitTerms],
      ["a fee the rule does not give", { serviceFeeSats: "31", totalRequiredSats: "10531" }, QUOTE_REASONS.feeMismatch],
      ["Mainnet funds short of the joint funding", { confirmedClientSats: "7529" }, QUOTE_REASONS.jointCover],
    ])("refuses %s", (_name, change: Partial<RouteQuote>, reason) => {
      expect(checkQuote({ ...mainnetToPrivate, ...change })).toEqual(fails(reason));
    });

    it("refuses a Mainnet-only payment short of its debit", () => {
      expect(checkQuote({ ...mainnetOnlyCredit, confirmedClientSats: "10499" })).toEqual(fails(QUOTE_REASONS.mainnetCover));
    });

    it("refuses a payment below the funding output minimum", () => {
      const tiny = {
        ...mainnetOnlyCredit,
        amountSats: "200",
        mainnetRecipientSats: "200",
        totalRequiredSats: "700",
      };
      expect(checkQuote(tiny)).toEqual(fails(QUOTE_REASONS.fundingMinimum));
    });
  });
});

describe("serviceFeeFor", () => {
  it.each([
    [1n, 50, 1000n, 1n],
    [1n, 50, 0n, 0n],
    [19_999n, 50, 1000n, 100n],
    [20_000n, 50, 1000n, 100n],
    [10_000n, 100, 50n, 50n],
    [0n, 300, 1000n, 0n],
  ])("basis %s at %i bps with cap %s gives %s", (basis, bps, cap, fee) => {
    expect(serviceFeeFor(basis, bps, cap)).toBe(fee);
  });
});
