// What the service proposes must be what the user asked for: a quote or
// preview for another destination, amount, tier or network is refused
// before anything is stored or signed.
import type { RouteQuote, TransferPreview } from "../send-api";
import type { CheckResult } from "./quote-check";

export const REQUEST_MISMATCH = "The quote does not match the requested transfer. Review the transfer again.";
export const PREVIEW_MISMATCH = "The private transfer preview does not match the quote. Review the payment again.";

/** What the user asked for, after normalising. */
export interface PaymentRequest {
  /** The normalised recipient (lower case for a private address, canonical for a Bitcoin one). */
  readonly recipient: string;
  readonly amountSats: bigint;
  readonly tierId: string;
  /**
   * The configured Bitcoin network; undefined when the quote's network is
   * not compared (a private recipient whose quote names no network).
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
  return matches ? { ok: true } : { ok: false, reason: REQUEST_MISMATCH };
}

/** A private transfer's preview against the route quote it follows: the same amount, fee and debit. */
export function transferPreviewMatchesQuote(preview: TransferPreview, quote: RouteQuote): CheckResult {
  const matches =
    preview.amountSats === quote.amountSats &&
    preview.serviceFeeSats === quote.serviceFeeSats &&
    preview.totalDeductedSats === quote.totalRequiredSats &&
    (preview.minerFeeSats ?? "0") === quote.minerFeeSats;
  return matches ? { ok: true } : { ok: false, reason: PREVIEW_MISMATCH };
}
