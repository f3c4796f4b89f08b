// What the authorisation dialog says it signs when a route's next signature
// is its payout (a mixed route's second signature, or a payout taken up
// again): the recipient and amount of the reviewed binding, so that it does
// not read word for word like the funding's dialog before it.
import type { RouteContext } from "./route-chain";

export interface PayoutTerms {
  readonly recipient: string;
  readonly amountSats: string;
}

const SATS = /^(0|[1-9]\d*)$/;

/** The payout the dialog signs for `route`, or undefined when its next signature is not a payout's. */
export function payoutTerms(route: RouteContext): PayoutTerms | undefined {
  if (!route.continuation) {
    return undefined;
  }
  const { recipient, amountSats } = route.binding;
  return typeof recipient === "string" && typeof amountSats === "string" && SATS.test(amountSats) ? { recipient, amountSats } : undefined;
}
