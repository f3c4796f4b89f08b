import { describe, expect, it } from "vitest";

import type { PaymentIdentity } from "../records/identity";
import type { ApprovalStatus, ApprovalSummary, PreparedApproval, RouteQuote, TransferPreview } from "../send-api";
import type { ApprovalPayload } from "./approval";
import { APPROVAL_TEXTS, approvalEconomics, approvalStillMatches, checkPreparedApproval, decodeApproval } from "./approval";
import { originalBitcoinReceipt, RECEIPT_TEXTS, settledForReceipt } from "./receipt";
import { PREVIEW_MISMATCH, quoteMatchesRequest, REQUEST_MISMATCH, transferPreviewMatchesQuote } from "./request-match";

const APPROVAL_ID = "0f8b6c1e-7a7c-4f52-9a57-0d3c2b4e1a11";
const WALLET = "wallet-1";
const RECIPIENT = "bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080";
const TXID = "a".repeat(64);

const goodPayload = {
  approvalId: APPROVAL_ID,
  walletId: WALLET,
  network: "regtest",
  expiresAt: 1_800_000_000,
  outputs: [{ role: "recipient", address: RECIPIENT, amountSats: 50_000 }],
  change: { address: "bcrt1qchange", amountSats: 20_000 },
  minerFeeSats: 300,
  serviceFeeSats: 0,
  totalDebitSats: 50_300,
  policyVersion: 3,
};

function approvalOf(payload: unknown): PreparedApproval {
  const text = typeof payload === "string" ? payload : JSON.stringify(payload);
  const bytes = new TextEncoder().encode(text);
  return {
    approvalId: APPROVAL_ID,
    psbt: "cHNidP8=",
    envelope: { payloadBase64: btoa(String.fromCharCode(...bytes)), signatureBase64: "c2ln" },
  };
}

function decoded(payload: unknown): ApprovalPayload {
  const result = decodeApproval(approvalOf(payload));
  if (!result.ok) {
    throw new Error(result.error);
  }
  return result.value;
}

describe("decodeApproval", () => {
  it.each([
    ["as the approval names it", APPROVAL_ID],
    ["with the approval's UUID in capitals", APPROVAL_ID.toUpperCase()],
  ])("reads a sound payload naming the approval %s", (_name, approvalId) => {
    expect(decoded({ ...goodPayload, approvalId })).toMatchObject({ approvalId, network: "regtest", totalDebitSats: 50_300 });
  });

  it("reads amounts up to the supply", () => {
    const supply = 2_100_000_000_000_000;
    expect(decoded({ ...goodPayload, change: { address: "x", amountSats: supply }, minerFeeSats: supply }).minerFeeSats).toBe(supply);
  });

  it("refuses a payload that is not Base64 JSON", () => {
    expect(decodeApproval({ ...approvalOf(goodPayload), envelope: { payloadBase64: "%%%", signatureBase64: "" } })).toEqual({
      ok: false,
      error: APPROVAL_TEXTS.unreadable,
    });
    expect(decodeApproval(approvalOf("{not json"))).toEqual({ ok: false, error: APPROVAL_TEXTS.unreadable });
  });

  const recipient = goodPayload.outputs[0];
  it.each([
    ["another approval id", { approvalId: "other" }],
    ["another approval's UUID", { approvalId: "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13" }],
    ["no approval id", { approvalId: undefined }],
    ["an unknown network", { network: "testnet" }],
    ["fractional expiry", { expiresAt: 1.5 }],
    ["a negative miner fee", { minerFeeSats: -1 }],
    ["a zero debit", { totalDebitSats: 0 }],
    ["two recipient outputs", { outputs: [recipient, recipient] }],
    ["no recipient output", { outputs: [{ role: "service_fee", address: "x", amountSats: 1 }] }],
    [
      "two service-fee outputs",
      {
        outputs: [recipient, { role: "service_fee", address: "x", amountSats: 1 }, { role: "service_fee", address: "y", amountSats: 1 }],
      },
    ],
    ["a zero-value output", { outputs: [recipient, { role: "reserve_funding", address: "x", amountSats: 0 }] }],
    ["a change of 0", { change: { address: "x", amountSats: 0 } }],
    ["no outputs", { outputs: undefined }],
    ["a zero-value service-fee output", { outputs: [recipient, { role: "service_fee", address: "x", amountSats: 0 }] }],
    // What a balance route's funding pays, never part of a plain send; the debit would not count it.
    ["a reserve-funding output", { outputs: [recipient, { role: "reserve_funding", address: "bcrt1qother", amountSats: 10_000 }] }],
    ["an output of an unknown role", { outputs: [recipient, { role: "donation", address: "bcrt1qother", amountSats: 10_000 }] }],
    ["an output without a role", { outputs: [recipient, { address: "bcrt1qother", amountSats: 10_000 }] }],
    ["a miner fee above the supply", { minerFeeSats: 3e15 }],
    ["a change above the supply", { change: { address: "x", amountSats: 3e15 } }],
    ["a recipient amount above the supply", { outputs: [{ ...recipient, amountSats: 2_100_000_000_000_001 }] }],
    ["a service fee above the supply", { serviceFeeSats: 3e15 }],
    ["a debit above the supply", { totalDebitSats: 3e15 }],
  ])("refuses %s as invalid economics", (_name, change) => {
    expect(decodeApproval(approvalOf({ ...goodPayload, ...change }))).toEqual({ ok: false, error: APPROVAL_TEXTS.invalidEconomics });
  });
});

describe("approvalEconomics", () => {
  it("gives the figures, with the change", () => {
    expect(approvalEconomics(decoded(goodPayload))).toEqual({
      ok: true,
      value: { recipientSats: 50_000n, serviceFeeSats: 0n, minerFeeSats: 300n, changeSats: 20_000n, totalDebitSats: 50_300n },
    });
  });

  it("counts in the debit all that leaves the wallet: the service fee's output too", () => {
    const fee = { role: "service_fee", address: "bcrt1qfee", amountSats: 500 };
    const withFee = { ...goodPayload, outputs: [...goodPayload.outputs, fee], serviceFeeSats: 500, totalDebitSats: 50_800 };
    expect(approvalEconomics(decoded(withFee))).toMatchObject({ ok: true, value: { totalDebitSats: 50_800n } });
    expect(approvalEconomics(decoded({ ...withFee, totalDebitSats: 50_300 }))).toEqual({ ok: false, error: APPROVAL_TEXTS.economicsMismatch });
  });

  it.each([
    ["a debit that does not close", { totalDebitSats: 50_301 }],
    ["a service fee without its output", { serviceFeeSats: 10, totalDebitSats: 50_310 }],
  ])("refuses %s", (_name, change) => {
    expect(approvalEconomics(decoded({ ...goodPayload, ...change }))).toEqual({ ok: false, error: APPROVAL_TEXTS.economicsMismatch });
  });
});

describe("checkPreparedApproval", () => {
  const request = { network: "regtest" as const, walletId: WALLET, recipient: RECIPIENT, amount: 50_000n };

  it.each([
    ["the asked amount", request, true],
    ["Max", { ...request, amount: "maximum" as const }, true],
    ["another wallet", { ...request, walletId: "wallet-2" }, APPROVAL_TEXTS.identity],
    ["another network", { ...request, network: "signet" as const }, APPROVAL_TEXTS.identity],
    ["another recipient", { ...request, recipient: "bcrt1qother" }, APPROVAL_TEXTS.request],
    ["another amount", { ...request, amount: 49_999n }, APPROVAL_TEXTS.request],
  ])("against %s", (_name, asked, expected) => {
    const result = checkPreparedApproval(decoded(goodPayload), asked);
    expect(result.ok ? true : result.error).toBe(expected);
  });

  it("refuses a service fee on a Mainnet-only payment", () => {
    const withFee = {
      ...goodPayload,
      outputs: [...goodPayload.outputs, { role: "service_fee", address: "x", amountSats: 100 }],
      serviceFeeSats: 100,
      totalDebitSats: 50_400,
    };
    const result = checkPreparedApproval(decoded(withFee), request);
    expect(result).toEqual({ ok: false, error: APPROVAL_TEXTS.serviceFee });
  });

  it("keeps an approval only while it pays the form's recipient and amount before it expires", () => {
    const payload = decoded(goodPayload);
    const before = 1_800_000_000_000 - 1;
    expect(approvalStillMatches(payload, "regtest", RECIPIENT, 50_000n, before)).toBe(true);
    expect(approvalStillMatches(payload, "regtest", RECIPIENT, 50_000n, before + 1)).toBe(false);
    expect(approvalStillMatches(payload, "regtest", RECIPIENT, 50_001n, before)).toBe(false);
    expect(approvalStillMatches(payload, "signet", RECIPIENT, 50_000n, before)).toBe(false);
  });
});

describe("originalBitcoinReceipt", () => {
  const record: PaymentIdentity = { walletId: WALLET, kind: "bitcoinClient", operationId: APPROVAL_ID };
  const status: ApprovalStatus = { approvalId: APPROVAL_ID, state: "BROADCAST", txid: TXID };
  const entry: ApprovalSummary = {
    approvalId: APPROVAL_ID,
    state: "BROADCAST",
    txid: TXID,
    network: "regtest",
    recipient: RECIPIENT,
    recipientAmountSats: "50000",
    serviceFeeSats: "0",
    minerFeeSats: "300",
    totalDebitSats: "50300",
  };

  // The record, and the status and list entry that name it: a UUID is the same approval in either case.
  it.each<[string, PaymentIdentity, ApprovalStatus, ApprovalSummary]>([
    ["as recorded", record, status, entry],
    ["answered in capitals", record, { ...status, approvalId: APPROVAL_ID.toUpperCase() }, { ...entry, approvalId: APPROVAL_ID.toUpperCase() }],
    ["recorded in capitals", { ...record, operationId: APPROVAL_ID.toUpperCase() }, status, entry],
  ])("builds the receipt from agreeing answers, %s", (_name, recorded, answer, listed) => {
    expect(originalBitcoinReceipt(recorded, answer, [listed])).toMatchObject({ ok: true, value: { reference: recorded.operationId } });
    expect(originalBitcoinReceipt(record, status, [entry])).toEqual({
      ok: true,
      value: {
        direction: "MAINNET_TO_MAINNET",
        amountSats: "50000",
        recipient: RECIPIENT,
        serviceFeeSats: "0",
        networkFeeSats: "300",
        totalDebitSats: "50300",
        feePercent: 0,
        status: "BROADCAST",
        reference: APPROVAL_ID,
        txid: TXID,
      },
    });
  });

  it.each([
    ["a pending approval", { ...status, state: "BROADCASTING" }, [entry], RECEIPT_TEXTS.notVerified],
    ["another wallet", { ...status, walletId: "wallet-2" }, [entry], RECEIPT_TEXTS.notVerified],
    ["a short transaction id", { ...status, txid: "abc" }, [entry], RECEIPT_TEXTS.notVerified],
    ["no list entry", status, [], RECEIPT_TEXTS.unavailable],
    ["two list entries", status, [entry, entry], RECEIPT_TEXTS.unavailable],
    ["an entry in another state", status, [{ ...entry, state: "CONFIRMED" }], RECEIPT_TEXTS.changed],
    ["an upper-case recipient", status, [{ ...entry, recipient: RECIPIENT.toUpperCase() }], RECEIPT_TEXTS.changed],
    ["an amount as a number", status, [{ ...entry, recipientAmountSats: 50000 }], RECEIPT_TEXTS.amounts],
    ["an amount of 17 digits", status, [{ ...entry, totalDebitSats: "12345678901234567" }], RECEIPT_TEXTS.amounts],
    ["a service fee", status, [{ ...entry, serviceFeeSats: "1", totalDebitSats: "50301" }], RECEIPT_TEXTS.economics],
    ["a debit that does not close", status, [{ ...entry, totalDebitSats: "50301" }], RECEIPT_TEXTS.economics],
  ])("refuses %s", (_name, answer: ApprovalStatus, list: ApprovalSummary[], error) => {
    expect(originalBitcoinReceipt(record, answer, list)).toEqual({ ok: false, error });
  });

  it.each([
    [status, true],
    [{ ...status, state: "CONFIRMED", walletId: WALLET }, true],
    [{ ...status, walletId: "wallet-2" }, false],
    [{ ...status, txid: null }, false],
    [{ ...status, approvalId: "other" }, false],
    [{ ...status, approvalId: APPROVAL_ID.toUpperCase() }, true],
    [{ ...status, approvalId: "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13" }, false],
  ])("settles %j for a receipt: %s", (answer, settled) => {
    expect(settledForReceipt(record, answer)).toBe(settled);
  });
});

describe("what the service proposes against what the user asked", () => {
  const quote: RouteQuote = {
    direction: "PRIVATE_TO_PRIVATE",
    network: "ombrevale-test",
    destination: "umbra1abc",
    tierId: "standard",
    amountSats: "1000",
    serviceFeeSats: "10",
    minerFeeSats: "0",
    totalRequiredSats: "1010",
    privateAvailableSats: "5000",
    confirmedClientSats: "0",
    combinedAvailableSats: "5000",
    privateContributionSats: "1010",
    mainnetContributionSats: "0",
    fundingFeeMaxSats: "0",
    feeBps: 100,
    feeExemptionRevision: "1",
    feeExempt: false,
  };
  const asked = { recipient: "umbra1abc", amountSats: 1000n, tierId: "standard", network: "ombrevale-test" };

  it.each([
    ["the same request", asked, true],
    ["no network to compare", { ...asked, network: undefined }, true],
    ["another destination", { ...asked, recipient: "umbra1xyz" }, false],
    ["another amount", { ...asked, amountSats: 1001n }, false],
    ["another tier", { ...asked, tierId: "express" }, false],
    ["another network", { ...asked, network: "regtest" }, false],
    ["the tier's own fee rate", { ...asked, feeBps: 100 }, true],
    ["a tier charging more than the quote", { ...asked, feeBps: 150 }, true],
    ["a tier charging less than the quote", { ...asked, feeBps: 50 }, false],
  ])("a quote for %s matches: %s", (_name, request, matches) => {
    expect(quoteMatchesRequest(quote, request)).toEqual(matches ? { ok: true } : { ok: false, reason: REQUEST_MISMATCH });
  });

  it("refuses a quote that names no destination", () => {
    expect(quoteMatchesRequest({ ...quote, destination: undefined }, asked).ok).toBe(false);
  });

  const preview: TransferPreview = {
    amountSats: "1000",
    serviceFeeSats: "10",
    totalDeductedSats: "1010",
    feeBps: 100,
    feeRateGbpMinorPerBtc: "0",
    feeExemptionRevision: "1",
    feeExempt: false,
  };

  it.each([
    ["the quote's amounts", preview, true],
    ["another amount", { ...preview, amountSats: "999" }, false],
    ["another fee", { ...preview, serviceFeeSats: "11" }, false],
    ["another debit", { ...preview, totalDeductedSats: "1011" }, false],
    ["a miner fee", { ...preview, minerFeeSats: "1" }, false],
    ["the quote's tier named", { ...preview, selectedTierId: "standard" }, true],
    ["another tier", { ...preview, selectedTierId: "express" }, false],
    ["another rate", { ...preview, feeBps: 5_000 }, false],
    ["a lower rate than quoted", { ...preview, feeBps: 0 }, false],
    ["a fee exemption the quote does not give", { ...preview, feeExempt: true }, false],
    ["another exemption revision", { ...preview, feeExemptionRevision: "99" }, false],
  ])("a transfer preview with %s matches: %s", (_name, candidate, matches) => {
    expect(transferPreviewMatchesQuote(candidate, quote, 100)).toEqual(matches ? { ok: true } : { ok: false, reason: PREVIEW_MISMATCH });
  });

  it.each<[string, Partial<RouteQuote>]>([
    ["gives no exemption", { feeExemptionRevision: undefined, feeExempt: undefined }],
    ["gives an exemption but no revision", { feeExemptionRevision: undefined }],
    ["names a revision that is no revision", { feeExemptionRevision: "0" }],
    ["names a revision but no exemption", { feeExempt: undefined }],
  ])("a transfer preview stating an exemption never matches a quote that %s", (_name, change) => {
    const revision = change.feeExemptionRevision ?? preview.feeExemptionRevision;
    expect(transferPreviewMatchesQuote({ ...preview, feeExemptionRevision: revision }, { ...quote, ...change }, 100).ok).toBe(false);
  });

  it.each([
    ["the tier's", 100, true],
    ["another", 150, false],
  ])("a quote stating no rate: a preview at %s rate matches: %s", (_name, feeBps, matches) => {
    const unstated: RouteQuote = { ...quote, feeBps: undefined };
    expect(transferPreviewMatchesQuote({ ...preview, feeBps }, unstated, 100).ok).toBe(matches);
  });
});
