import { describe, expect, it } from "vitest";

import { remainingBitcoinSats, settlementWindow } from "./preview-figures";
import type { PreparedPreview } from "./send-controller";

const APPROVAL = {
  kind: "bitcoinClient",
  totalDeductedSats: "50282",
  changeSats: "99718",
  approvalExpiresAt: 1_800_000_000_000,
} as PreparedPreview;

describe("the preview's figures", () => {
  it.each<[string, PreparedPreview, bigint | undefined, bigint | undefined]>([
    // Two outputs of 100,000 and 110,000 sats: the change of one is no balance.
    ["a send from own outputs", APPROVAL, 210_000n, 159_718n],
    ["its balance unknown", APPROVAL, undefined, undefined],
    ["a balance below the total", APPROVAL, 50_000n, undefined],
    ["a private transfer", { ...APPROVAL, kind: "private" }, 210_000n, undefined],
    ["a balance route", { ...APPROVAL, kind: "balanceRoute" }, 210_000n, undefined],
  ])("remaining balance of %s", (_name, preview, balance, expected) => {
    expect(remainingBitcoinSats(preview, balance)).toBe(expected);
  });

  it.each<[string, Partial<PreparedPreview>, unknown]>([
    ["an approval", {}, { kind: "approvalExpires", at: 1_800_000_000_000 }],
    ["a private transfer", { kind: "private" }, { kind: "tier", principalDelivery: true }],
    [
      "a route to a private address",
      { kind: "balanceRoute", route: { direction: "MAINNET_TO_PRIVATE", split: { kind: "mainnetOnly" }, resumed: false } },
      { kind: "awaitingConfirmation" },
    ],
    [
      "a payout route",
      { kind: "balanceRoute", route: { direction: "PRIVATE_TO_MAINNET", split: { kind: "mainnetOnly" }, resumed: false } },
      { kind: "tier", principalDelivery: false },
    ],
    [
      "a resumed route",
      { kind: "balanceRoute", route: { direction: "MAINNET_TO_PRIVATE", split: { kind: "mainnetOnly" }, resumed: true } },
      { kind: "resumed" },
    ],
  ])("settlement window of %s", (_name, change, expected) => {
    expect(settlementWindow({ ...APPROVAL, ...change })).toEqual(expected);
  });
});
