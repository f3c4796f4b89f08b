// Figures the preview derives from what it shows and what the screen knows.
import type { PreparedPreview } from "./send-controller";
import { decimalSats } from "./checks/sats";

/**
 * What stays of the wallet's available Bitcoin after a send paid from its
 * own outputs: that balance less the total deducted. Undefined (shown as
 * "Calculated after settlement") for other payments, while the balance is
 * unknown, or when the figures do not fit together.
 */
export function remainingBitcoinSats(preview: PreparedPreview, bitcoinSats: bigint | undefined): bigint | undefined {
  const total = decimalSats(preview.totalDeductedSats);
  if (preview.kind !== "bitcoinClient" || bitcoinSats === undefined || total === undefined || total > bitcoinSats) {
    return undefined;
  }
  return bitcoinSats - total;
}

export type SettlementWindow =
  | { readonly kind: "resumed" }
  | { readonly kind: "approvalExpires"; readonly at: number }
  | { readonly kind: "awaitingConfirmation" }
  | { readonly kind: "tier"; readonly principalDelivery: boolean };

/** Which "Estimated Settlement" the preview states. */
export function settlementWindow(preview: PreparedPreview): SettlementWindow | undefined {
  if (preview.route?.resumed === true) {
    return { kind: "resumed" };
  }
  if (preview.kind === "bitcoinClient") {
    return preview.approvalExpiresAt === null ? undefined : { kind: "approvalExpires", at: preview.approvalExpiresAt };
  }
  if (preview.route?.direction === "MAINNET_TO_PRIVATE") {
    return { kind: "awaitingConfirmation" };
  }
  return { kind: "tier", principalDelivery: preview.kind === "private" };
}
