// A plain private transfer's preview, made from the service's transfer
// preview once it restates the quote the funds check passed. The tier's
// texts come from the chosen tier and the fee switch from the loaded
// policy, never from the service's preview: all of them go into the intent.
import { PREVIEW_MISMATCH, transferPreviewMatchesQuote } from "../checks/request-match";
import type { OfferedTier } from "../fee-policy";
import type { PreparedPreview } from "../send-controller";
import type { RouteQuote, TransferPreview } from "../send-api";
import { englishTierName, englishTierWindow } from "../send-rules";
import { privateQuotePercent } from "./fee-percent";

export interface PrivatePreviewInputs {
  readonly transfer: TransferPreview;
  readonly quote: RouteQuote;
  readonly recipient: string;
  /** The fee policy version the quote was made under. */
  readonly version: string;
  readonly tier: OfferedTier;
  /** Whether the loaded policy charges internal fees. */
  readonly internalFeeEnabled: boolean;
}

/**
 * The preview of a plain private transfer: the service's transfer preview,
 * which must restate the quote (amounts, tier, rate and fee exemption) and
 * the chosen tier's delay, with the fee percent of what it charges.
 */
export function privatePreview({ transfer, quote, recipient, version, tier, internalFeeEnabled }: PrivatePreviewInputs): PreparedPreview {
  const match = transferPreviewMatchesQuote(transfer, quote, tier.feeBps);
  if (!match.ok) {
    throw new Error(match.reason);
  }
  const delay = transfer.completionDelaySeconds ?? tier.completionDelaySeconds ?? 0;
  if (tier.completionDelaySeconds !== undefined && delay !== tier.completionDelaySeconds) {
    throw new Error(PREVIEW_MISMATCH);
  }
  const window = englishTierWindow(tier);
  return {
    kind: "private",
    recipient,
    amountSats: transfer.amountSats,
    serviceFeeSats: transfer.serviceFeeSats,
    minerFeeSats: transfer.minerFeeSats ?? "0",
    totalDeductedSats: transfer.totalDeductedSats,
    changeSats: null,
    feeBps: transfer.feeBps,
    feePercent: privateQuotePercent(quote, tier.feeBps),
    tierName: englishTierName(tier),
    selectedTierId: tier.id,
    estimatedWindow: window,
    completionDelaySeconds: delay,
    timingText: window,
    internalFeeEnabled,
    feeRateGbpMinorPerBtc: transfer.feeRateGbpMinorPerBtc,
    feePolicyVersion: version,
    feeExemptionRevision: transfer.feeExemptionRevision,
    feeExempt: transfer.feeExempt,
    network: "ombrevale-private",
    approvalExpiresAt: null,
  };
}
