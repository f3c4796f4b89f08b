// Every quote the Send screen receives is held to the same two tests before
// it is shown, reviewed, bound or signed, whichever path brought it: its own
// arithmetic, then that it answers what the user asked for (destination,
// amount, tier and network). A route taken up again is held to its form the
// same way.
import { PRIVATE_NETWORK } from "../authorisation/private-intent";
import { checkQuote, isPlainPrivate } from "../checks/quote-check";
import type { PaymentRequest } from "../checks/request-match";
import { quoteMatchesRequest, REQUEST_MISMATCH } from "../checks/request-match";
import { decimalSats } from "../checks/sats";
import { shortageKind } from "../checks/shortage";
import type { RouteQuote } from "../send-api";
import type { Route, RouteBinding } from "../routes/route-model";
import { QuoteRejected, ShortageError } from "./preview-failure";

export type { PaymentRequest } from "../checks/request-match";

/**
 * The network a quote for the form must name: a plain private transfer's
 * is the private network its intent is signed for, a Bitcoin leg's the
 * configured Bitcoin network ("" while that is unknown, which no quote
 * matches). A quote for a private recipient that names no network is not
 * compared (undefined).
 */
export function expectedNetwork(transferType: "private" | "bitcoin", quote: RouteQuote, bitcoinNetwork: string | undefined): string | undefined {
  if (transferType === "private" && quote.network === undefined) {
    return undefined;
  }
  return transferType === "private" && isPlainPrivate(quote) ? PRIVATE_NETWORK : (bitcoinNetwork ?? "");
}

/** The first reason a quote cannot be used for `request`, or undefined when it can. */
export function quoteReason(quote: RouteQuote, request: PaymentRequest): string | undefined {
  const own = checkQuote(quote);
  if (!own.ok) {
    return own.reason;
  }
  const match = quoteMatchesRequest(quote, request);
  return match.ok ? undefined : match.reason;
}

/**
 * Throws the quote's refusal: a shortage only when the reason names one (as
 * the funds check derives it), else a refused quote with its reason.
 */
export function requireQuote(quote: RouteQuote, request: PaymentRequest): void {
  const reason = quoteReason(quote, request);
  if (reason === undefined) {
    return;
  }
  const kind = shortageKind(undefined, reason);
  throw kind === undefined ? new QuoteRejected(reason) : new ShortageError(reason, kind);
}

export const ROUTE_FIGURES_UNVERIFIED = "The original payment's figures could not be verified. Check the original operation again.";

/** The debit a route's figures imply: amount, service fee and miner fee, plus a mixed route's funding fee allowance. */
function routeFiguresClose(route: Route): boolean {
  const n = decimalSats(route.amountSats);
  const fee = decimalSats(route.serviceFeeSats);
  const miner = decimalSats(route.minerFeeSats);
  const total = decimalSats(route.totalDebitSats);
  if (n === undefined || fee === undefined || miner === undefined || total === undefined || n <= 0n) {
    return false;
  }
  if (route.direction !== "MIXED_TO_MAINNET") {
    return total === n + fee + miner;
  }
  const ff = decimalSats(route.fundingFeeMaxSats);
  const pc = decimalSats(route.privateContributionSats);
  const mc = decimalSats(route.mainnetContributionSats);
  return ff !== undefined && pc !== undefined && mc !== undefined && pc + mc === n + fee + miner && total === n + fee + miner + ff;
}

/**
 * A route taken up again, as read from the service, with the binding it is
 * authorised under: its figures must close, and its destination, amount,
 * network and the binding's tier must be the ones the form and its preview
 * show.
 */
export function requireResumedRoute(route: Route, binding: RouteBinding, request: PaymentRequest): void {
  if (!routeFiguresClose(route)) {
    throw new QuoteRejected(ROUTE_FIGURES_UNVERIFIED);
  }
  const matches =
    route.destination === request.recipient &&
    route.amountSats === request.amountSats.toString() &&
    binding["tierId"] === request.tierId &&
    (request.network === undefined || route.network === request.network);
  if (!matches) {
    throw new QuoteRejected(REQUEST_MISMATCH);
  }
}
