// A plain private transfer's preview: what the service's transfer preview
// may decide and what comes from the chosen tier and the loaded policy.
import { describe, expect, it } from "vitest";

import { PREVIEW_MISMATCH } from "../checks/request-match";
import type { OfferedTier } from "../fee-policy";
import type { RouteQuote, TransferPreview } from "../send-api";
import { privatePreview } from "./private-preview";

const STANDARD: OfferedTier = { id: "standard", feeBps: 100, feePercent: 1, completionDelaySeconds: 86_400, builtIn: false };

const quote: RouteQuote = {
  direction: "PRIVATE_TO_PRIVATE",
  network: "ombrevale-test",
  destination: "umbra1abc",
  tierId: "standard",
  amountSats: "100000",
  serviceFeeSats: "1000",
  minerFeeSats: "0",
  totalRequiredSats: "101000",
  privateAvailableSats: "5000000",
  confirmedClientSats: "0",
  combinedAvailableSats: "5000000",
  privateContributionSats: "101000",
  mainnetContributionSats: "0",
  fundingFeeMaxSats: "0",
  feeBps: 100,
  feeExemptionRevision: "1",
  feeExempt: false,
  requiresRouting: false,
};

const transfer: TransferPreview = {
  amountSats: "100000",
  serviceFeeSats: "1000",
  totalDeductedSats: "101000",
  feeBps: 100,
  selectedTierId: "standard",
  feeRateGbpMinorPerBtc: "5000000",
  feeExemptionRevision: "1",
  feeExempt: false,
};

function previewOf(stated: Partial<TransferPreview>, internalFeeEnabled = true) {
  return privatePreview({ transfer: { ...transfer, ...stated }, quote, recipient: "umbra1abc", version: "3", tier: STANDARD, internalFeeEnabled });
}

describe("a plain private transfer's preview", () => {
  it.each<[string, Partial<TransferPreview>]>([
    ["another tier's name", { tierName: "Express" }],
    ["another tier's window", { estimatedWindow: "up to 20 minutes" }],
    ["a timing text of its own", { timingText: "x" }],
    ["internal fees switched off", { internalFeeEnabled: false }],
  ])("takes the tier's texts and the policy's fee switch over %s", (_name, stated) => {
    expect(previewOf(stated)).toMatchObject({
      tierName: "Standard",
      estimatedWindow: "up to 1 day",
      timingText: "up to 1 day",
      internalFeeEnabled: true,
      selectedTierId: "standard",
    });
  });

  it("carries the policy's switch when internal fees are off, whatever the preview says", () => {
    expect(previewOf({ internalFeeEnabled: true }, false).internalFeeEnabled).toBe(false);
  });

  it.each<[string, Partial<TransferPreview>]>([
    ["a fee exemption the quote does not give", { feeExempt: true }],
    ["another exemption revision", { feeExemptionRevision: "99" }],
    ["another tier's delay", { completionDelaySeconds: 1_200 }],
  ])("refuses %s", (_name, stated) => {
    expect(() => previewOf(stated)).toThrow(PREVIEW_MISMATCH);
  });

  it("keeps the quote's exemption, which the intent signs", () => {
    expect(previewOf({})).toMatchObject({ feeExemptionRevision: "1", feeExempt: false, feePercent: 1 });
  });
});
