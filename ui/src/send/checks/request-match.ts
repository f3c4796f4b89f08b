// What the service proposes must be what the user asked for: a quote or
// preview for another destination, amount, tier or network, or with a fee
// above the chosen tier's, is refused before anything is stored or signed.
import { MAX_SUPPLY_SATS } from "../../payments/amounts";
import type { RouteQuote, TransferPreview } from "../send-api";
import { restatesFeeExemption } from "./fee-exemption";
import type { CheckResult } from "./quote-check";
import { isPlainPrivate, QUOTE_REASONS } from "./quote-check";
import { decimalSats, isFeeBps, serviceFeeFor } from "./sats";

export const REQUEST_MISMATCH = "The quote does not match the requested transfer. Review the transfer again.";
export const PREVIEW_MISMATCH = "The private transfer preview does not match the quote. Review the payment again.";

/** What the user asked for, after normalising. */
export interface PaymentRequest {
  /** The normalised recipient (lower case for a private address, canonical for a Bitcoin one). */
  readonly recipient: string;
  readonly amountSats: bigint;
  readonly tierId: string;
  /**
   * The network the quote must name: the private network for a plain
   * private transfer, the configured Bitcoin network for a Bitcoin leg;
   * undefined when the quote's network is not compared (a private
   * recipient whose quote names no network).
   */
  readonly network: string | undefined;
  /**
   * The selected tier's fee rate in basis points; a quote that names a
   * higher rate than the tier the user chose does not match.
   */
  readonly feeBps?: number;
}

/**
 * A route quote against the request: destination, amount and tier must
 * be the ones asked for, and the network the configured one when both are
 * known. A member the quote leaves out does not match. A fee rate the
 * quote names may be lower than the tier's (an exemption), never higher.
 */
export function quoteMatchesRequest(quote: RouteQuote, request: PaymentRequest): CheckResult {
  const matches =
    quote.destination === request.recipient &&
    quote.amountSats === request.amountSats.toString() &&
    quote.tierId === request.tierId &&
    (request.network === undefined || quote.network === request.network) &&
    (request.feeBps === undefined || quote.feeBps === undefined || quote.feeBps <= request.feeBps);
  if (!matches) {
    return { ok: false, reason: REQUEST_MISMATCH };
  }
  return isPlainPrivate(quote) ? privateFeeWithinTier(quote, request) : { ok: true };
}

/**
 * A plain private transfer's fee, which no route rule covers, held to the
 * chosen tier: a rate the quote states must be a rate, and the fee no more
 * than that rate (the tier's where it states none) gives for the amount,
 * rounded up, nor than the cap the quote names. Without a tier there is no
 * ceiling, so nothing passes.
 */
function privateFeeWithinTier(quote: RouteQuote, request: PaymentRequest): CheckResult {
  if (request.feeBps === undefined) {
    return { ok: false, reason: REQUEST_MISMATCH };
  }
  const cap = quote.serviceFeeCapSats === undefined ? MAX_SUPPLY_SATS : decimalSats(quote.serviceFeeCapSats);
  if ((quote.feeBps !== undefined && !isFeeBps(quote.feeBps)) || cap === undefined) {
    return { ok: false, reason: QUOTE_REASONS.feeTerms };
  }
  const fee = decimalSats(quote.serviceFeeSats);
  const ceiling = serviceFeeFor(request.amountSats, quotedRate(quote, request.feeBps), cap);
  return fee !== undefined && fee <= ceiling ? { ok: true } : { ok: false, reason: QUOTE_REASONS.feeMismatch };
}

/** The rate a plain private quote charges at: the one it states, else the chosen tier's. */
export function quotedRate(quote: RouteQuote, tierFeeBps: number): number {
  return quote.feeBps ?? tierFeeBps;
}

/**
 * A private transfer's preview against the route quote it follows: the same
 * amount, fee and debit, the quote's tier, the rate it was quoted at
 * (`tierFeeBps` where the quote states none) and the fee exemption it
 * gives, all of which the signed intent carries. A preview always states an
 * exemption, so a quote that gives none does not match it.
 */
export function transferPreviewMatchesQuote(preview: TransferPreview, quote: RouteQuote, tierFeeBps: number): CheckResult {
  const matches =
    preview.amountSats === quote.amountSats &&
    preview.serviceFeeSats === quote.serviceFeeSats &&
    preview.totalDeductedSats === quote.totalRequiredSats &&
    (preview.minerFeeSats ?? "0") === quote.minerFeeSats &&
    preview.feeBps === quotedRate(quote, tierFeeBps) &&
    (preview.selectedTierId === undefined || preview.selectedTierId === quote.tierId) &&
    restatesFeeExemption(quote, preview);
  return matches ? { ok: true } : { ok: false, reason: PREVIEW_MISMATCH };
}
