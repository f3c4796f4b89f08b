// A plain private transfer's preview, made from the service's transfer
// preview once it restates the quote the funds check passed, and the fee
// percent both the form and the preview show for that quote.
import { PREVIEW_MISMATCH, quotedRate, transferPreviewMatchesQuote } from "../checks/request-match";
import { decimalSats } from "../checks/sats";
import type { OfferedTier } from "../fee-policy";
import type { PreparedPreview } from "../send-controller";
import type { RouteQuote, TransferPreview } from "../send-api";
import { englishTierName, englishTierWindow } from "../send-rules";

/**
 * The percent a service fee of `feeSats` on `amountSats` is shown with: the
 * rate it was charged at when the fee is exactly what that rate gives
 * (rounded up), else (a capped or lower fee) the share of the amount it
 * is, in ten-thousandths of a percent rounded up, so a fee above 0 never
 * reads 0 %. Nothing charged reads 0.
 */
export function chargedFeePercent(amountSats: bigint, feeSats: bigint, rateBps: number): number {
  if (feeSats === 0n || amountSats <= 0n) {
    return 0;
  }
  if (feeSats === (amountSats * BigInt(rateBps) + 9_999n) / 10_000n) {
    return rateBps / 100;
  }
  const millionths = (feeSats * 1_000_000n + amountSats - 1n) / amountSats;
  return Number(millionths) / 10_000;
}

/** The percent a plain private quote's fee is shown with (0 when its figures cannot be read). */
export function privateQuotePercent(quote: RouteQuote, tierFeeBps: number): number {
  const amount = decimalSats(quote.amountSats);
  const fee = decimalSats(quote.serviceFeeSats);
  return amount === undefined || fee === undefined ? 0 : chargedFeePercent(amount, fee, quotedRate(quote, tierFeeBps));
}

/**
 * The preview of a plain private transfer: the service's transfer preview,
 * which must restate the quote (amounts, tier and rate) and the chosen
 * tier's delay, with the fee percent of what it charges.
 */
export function privatePreview(
  transfer: TransferPreview,
  quote: RouteQuote,
  recipient: string,
  version: string,
  tier: OfferedTier,
): PreparedPreview {
  const match = transferPreviewMatchesQuote(transfer, quote, tier.feeBps);
  if (!match.ok) {
    throw new Error(match.reason);
  }
  const delay = transfer.completionDelaySeconds ?? tier.completionDelaySeconds ?? 0;
  if (tier.completionDelaySeconds !== undefined && delay !== tier.completionDelaySeconds) {
    throw new Error(PREVIEW_MISMATCH);
  }
  const miner = transfer.minerFeeSats ?? "0";
  const window = englishTierWindow(tier);
  return {
    kind: "private",
    recipient,
    amountSats: transfer.amountSats,
    serviceFeeSats: transfer.serviceFeeSats,
    minerFeeSats: miner,
    totalDeductedSats: transfer.totalDeductedSats,
    changeSats: null,
    feeBps: transfer.feeBps,
    feePercent: privateQuotePercent(quote, tier.feeBps),
    tierName: transfer.tierName ?? englishTierName(tier),
    selectedTierId: tier.id,
    estimatedWindow: transfer.estimatedWindow ?? window,
    completionDelaySeconds: delay,
    timingText: transfer.timingText ?? window,
    internalFeeEnabled: transfer.internalFeeEnabled ?? true,
    feeRateGbpMinorPerBtc: transfer.feeRateGbpMinorPerBtc,
    feePolicyVersion: version,
    feeExemptionRevision: transfer.feeExemptionRevision,
    feeExempt: transfer.feeExempt,
    network: "ombrevale-private",
    approvalExpiresAt: null,
  };
}
