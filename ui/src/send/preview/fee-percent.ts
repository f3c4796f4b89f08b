// The fee percent the form and a preview show beside a quote's service fee:
// what the quote charges, never the tier's list price.
import { MAX_SUPPLY_SATS } from "../../payments/amounts";
import { isPlainPrivate } from "../checks/quote-check";
import { quotedRate } from "../checks/request-match";
import { decimalSats, isFeeBps, serviceFeeFor } from "../checks/sats";
import type { RouteQuote } from "../send-api";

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
  if (feeSats === serviceFeeFor(amountSats, rateBps, MAX_SUPPLY_SATS)) {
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

/** What a route quote's fee is shown from. */
export interface RouteFeeTerms {
  readonly serviceFeeSats: string;
  readonly feeBps?: number;
}

/** A route quote's rate in basis points: the one it states when that is a rate, else 0. */
export function routeQuoteRate(quote: RouteFeeTerms): number {
  return isFeeBps(quote.feeBps) ? quote.feeBps : 0;
}

/** The percent a route quote's fee is shown with: its rate, and 0 when nothing is charged (an exempt or Bitcoin-funded amount). */
export function routeQuotePercent(quote: RouteFeeTerms): number {
  return decimalSats(quote.serviceFeeSats) === 0n ? 0 : routeQuoteRate(quote) / 100;
}

/** The percent a quote for the chosen tier (rated `tierFeeBps`) is shown with, on either path. */
export function quotePercent(quote: RouteQuote, tierFeeBps: number): number {
  return isPlainPrivate(quote) ? privateQuotePercent(quote, tierFeeBps) : routeQuotePercent(quote);
}
