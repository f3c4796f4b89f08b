// The checks every quote and resumed route pass before the Send screen shows
// them, and what a failed preview shows.
import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import { sampleRoute } from "../../testing/route-fixtures";
import { QUOTE_REASONS } from "../checks/quote-check";
import { REQUEST_MISMATCH } from "../checks/request-match";
import type { RouteQuote } from "../send-api";
import { previewFailure, QuoteRejected, RecipientError, ShortageError } from "./preview-failure";
import { expectedNetwork, quoteReason, requireQuote, requireResumedRoute, ROUTE_FIGURES_UNVERIFIED } from "./quote-review";

/** A private-funded payout quote whose figures close: 1 % of the amount, a 500-sat network fee. */
function payoutQuote(amount: bigint, feeBps: number, extra: Partial<RouteQuote> = {}): RouteQuote {
  const fee = (amount * BigInt(feeBps) + 9_999n) / 10_000n;
  const total = amount + fee + 500n;
  return {
    direction: "PRIVATE_TO_MAINNET",
    network: "regtest",
    destination: "bcrt1qrecipient",
    tierId: "standard",
    amountSats: amount.toString(),
    serviceFeeSats: fee.toString(),
    minerFeeSats: "500",
    totalRequiredSats: total.toString(),
    privateAvailableSats: "5000000",
    confirmedClientSats: "0",
    combinedAvailableSats: "5000000",
    privateContributionSats: total.toString(),
    mainnetContributionSats: "0",
    fundingFeeMaxSats: "0",
    privateFeeBasisSats: amount.toString(),
    mainnetRecipientSats: "0",
    serviceFeeCapSats: "100000000",
    feeBps,
    sufficient: true,
    requiresRouting: true,
    signerAvailable: true,
    ...extra,
  };
}

const asked = { recipient: "bcrt1qrecipient", amountSats: 100_000n, tierId: "standard", network: "regtest", feeBps: 100 };

describe("a quote against the form", () => {
  it.each([
    ["the quote asked for", payoutQuote(100_000n, 100), undefined],
    ["another destination", payoutQuote(100_000n, 100, { destination: "bcrt1qother" }), REQUEST_MISMATCH],
    ["another amount, its figures closing", payoutQuote(100_001n, 100), REQUEST_MISMATCH],
    ["another tier", payoutQuote(100_000n, 100, { tierId: "express" }), REQUEST_MISMATCH],
    ["another network", payoutQuote(100_000n, 100, { network: "signet" }), REQUEST_MISMATCH],
    ["a 50 % service fee under the tier's name", payoutQuote(100_000n, 5_000), REQUEST_MISMATCH],
    ["a fee that does not follow its own rate", payoutQuote(100_000n, 100, { serviceFeeSats: "50000" }), QUOTE_REASONS.feeMismatch],
  ])("%s", (_name, quote, expected) => {
    expect(quoteReason(quote, asked)).toBe(expected);
  });

  it("refuses as a rejected quote, never as a shortage, unless the reason names one", () => {
    expect(() => requireQuote(payoutQuote(100_000n, 5_000), asked)).toThrow(QuoteRejected);
    expect(() => requireQuote(payoutQuote(100_000n, 100, { sufficient: false }), asked)).toThrow(
      new QuoteRejected(QUOTE_REASONS.insufficient),
    );
    expect(() => requireQuote(payoutQuote(100_000n, 100), asked)).not.toThrow();
  });
});

describe("a plain private quote against the form and its tier (1 %)", () => {
  /** 10,001 sats: 1 % is 100.01, so the fee the rate allows is 101 (rounded up). */
  function privateQuote(fee: bigint, extra: Partial<RouteQuote> = {}): RouteQuote {
    const total = (10_001n + fee).toString();
    return {
      direction: "PRIVATE_TO_PRIVATE",
      network: "ombrevale-test",
      destination: "umbra1recipient",
      tierId: "standard",
      amountSats: "10001",
      serviceFeeSats: fee.toString(),
      minerFeeSats: "0",
      totalRequiredSats: total,
      privateAvailableSats: "5000000",
      confirmedClientSats: "0",
      combinedAvailableSats: "5000000",
      privateContributionSats: total,
      mainnetContributionSats: "0",
      fundingFeeMaxSats: "0",
      feeBps: 100,
      sufficient: true,
      requiresRouting: false,
      signerAvailable: true,
      ...extra,
    };
  }
  const request = { recipient: "umbra1recipient", amountSats: 10_001n, tierId: "standard", network: "ombrevale-test", feeBps: 100 };

  it.each([
    ["the tier's rate, rounded up", privateQuote(101n), request, undefined],
    ["no rate stated, at the tier's", privateQuote(101n, { feeBps: undefined }), request, undefined],
    ["a lower rate and its fee", privateQuote(51n, { feeBps: 50 }), request, undefined],
    ["an exemption", privateQuote(0n, { feeBps: 0 }), request, undefined],
    ["a fee at the cap it names", privateQuote(40n, { serviceFeeCapSats: "40" }), request, undefined],
    ["one sat above the tier's rate", privateQuote(102n), request, QUOTE_REASONS.feeMismatch],
    ["one sat above the tier's rate, no rate stated", privateQuote(102n, { feeBps: undefined }), request, QUOTE_REASONS.feeMismatch],
    ["one sat above the lower rate it states", privateQuote(52n, { feeBps: 50 }), request, QUOTE_REASONS.feeMismatch],
    ["one sat above the cap it names", privateQuote(41n, { serviceFeeCapSats: "40" }), request, QUOTE_REASONS.feeMismatch],
    ["a rate above the tier's", privateQuote(151n, { feeBps: 150 }), request, REQUEST_MISMATCH],
    ["a rate that is no rate", privateQuote(100n, { feeBps: 99.5 }), request, QUOTE_REASONS.feeTerms],
    ["a cap that is no amount", privateQuote(101n, { serviceFeeCapSats: "-1" }), request, QUOTE_REASONS.feeTerms],
    ["the Bitcoin network", privateQuote(101n, { network: "regtest" }), request, REQUEST_MISMATCH],
    ["no tier to hold it to", privateQuote(101n), { ...request, feeBps: undefined }, REQUEST_MISMATCH],
  ])("%s", (_name, quote, asked, expected) => {
    expect(quoteReason(quote, asked)).toBe(expected);
  });

  it.each([
    ["a plain private transfer", "private", { requiresRouting: false, network: "ombrevale-test" }, "regtest", "ombrevale-test"],
    ["a route to a private recipient", "private", { requiresRouting: true, network: "regtest" }, "regtest", "regtest"],
    ["a private quote naming no network", "private", { requiresRouting: false, network: undefined }, "regtest", undefined],
    ["a Bitcoin send, even a quote claiming to stay private", "bitcoin", { requiresRouting: false, network: "ombrevale-test" }, "regtest", "regtest"],
    ["a Bitcoin send before the network is known", "bitcoin", { requiresRouting: true }, undefined, ""],
  ] as const)("the network a quote must name for %s", (_name, type, quote, bitcoinNetwork, expected) => {
    expect(expectedNetwork(type, privateQuote(101n, quote), bitcoinNetwork)).toBe(expected);
  });
});

describe("a route taken up again against its form", () => {
  const binding = { kind: "balance_route", tierId: "standard" };
  const request = { recipient: "bcrt1qrecipient", amountSats: 500n, tierId: "standard", network: "regtest" };

  it.each(["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"])("a %s route as shown passes", (direction) => {
    expect(() => requireResumedRoute(sampleRoute(direction, "FUNDING_PREPARED"), binding, request)).not.toThrow();
  });

  it.each([
    ["another destination", sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { destination: "bcrt1qother" }), binding, REQUEST_MISMATCH],
    [
      "another amount, its figures closing",
      sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { amountSats: "501", totalDebitSats: "551" }),
      binding,
      REQUEST_MISMATCH,
    ],
    ["another tier", sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED"), { ...binding, tierId: "express" }, REQUEST_MISMATCH],
    ["another network", sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { network: "signet" }), binding, REQUEST_MISMATCH],
    ["a debit that does not close", sampleRoute("PRIVATE_TO_MAINNET", "CREATED", { totalDebitSats: "600" }), binding, ROUTE_FIGURES_UNVERIFIED],
    ["a mixed split that does not close", sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", { mainnetContributionSats: "200" }), binding, ROUTE_FIGURES_UNVERIFIED],
    ["no amount", sampleRoute("MAINNET_TO_PRIVATE", "CREATED", { amountSats: "0", totalDebitSats: "50" }), binding, ROUTE_FIGURES_UNVERIFIED],
  ])("%s is refused", (_name, route, saved, reason) => {
    expect(() => requireResumedRoute(route, saved, request)).toThrow(new QuoteRejected(reason));
  });
});

describe("what a failed preview shows", () => {
  const service = (code: string, message: string) => new ApiRuntimeError("REQUEST_REJECTED", message, { endpoint: "/balance-routing/preview", status: 409 }, code);

  it.each([
    ["a recipient error", new RecipientError("Bitcoin address is not valid."), { kind: "recipient", message: "Bitcoin address is not valid." }],
    ["a shortage", new ShortageError("Insufficient funds.", "insufficient"), { kind: "shortage", message: "Insufficient funds.", shortage: "insufficient" }],
    ["a refused quote", new QuoteRejected(REQUEST_MISMATCH), { kind: "toast", text: REQUEST_MISMATCH, blocksFunds: false }],
    ["a refused quote whose words sound like a shortage", new QuoteRejected("insufficient funds"), { kind: "toast", text: "insufficient funds", blocksFunds: false }],
    ["a refused approval", new Error("Bitcoin approval does not match the requested transfer."), { kind: "toast", text: "Bitcoin approval does not match the requested transfer.", blocksFunds: false }],
    ["an error without text", new Error(""), { kind: "toast", text: "The server rejected this transfer preview.", blocksFunds: false }],
    [
      "the service's shortage",
      service("SEND_INSUFFICIENT_FUNDS", "insufficient private balance"),
      { kind: "shortage", message: expect.stringMatching(/^Insufficient spendable funds/) as unknown, shortage: "insufficient" },
    ],
    [
      "the service refusing the destination",
      service("INVALID_BITCOIN_DESTINATION", "Bitcoin address is not valid for the selected network."),
      {
        kind: "toast",
        text: "Bitcoin address is not valid for the selected network. Check the address and try again.",
        blocksFunds: true,
        recipientMessage: "Bitcoin address is not valid for the selected network.",
      },
    ],
    ["another service error", service("SEND_PREPARATION_BUSY", "busy"), { kind: "toast", text: "Bitcoin preparation is busy. Retry the funds and fees check.", blocksFunds: true }],
  ])("%s", (_name, error, expected) => {
    expect(previewFailure(error)).toEqual(expected);
  });
});
