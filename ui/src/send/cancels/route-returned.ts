// What an original route called off gave back to the private balance, read
// from the terms the wallet kept for it when it was signed, never from the
// service's own account of the route's figures. Where those terms cannot
// tell, the answer is unknown and the screen says so in general words.
import type { SignedBinding } from "../records/signed-terms";
import type { Route } from "../routes/route-model";
import { decimalSats, isTxid } from "../routes/route-model";

// Before these the private share is not yet taken; during the funding phase
// whether the funding reaches the reserve (and so comes back) is not settled.
const UNSETTLED_STATES: ReadonlySet<string> = new Set(["CREATED", "AUTHORIZED", "FUNDING_BROADCAST", "FUNDING_CONFIRMING"]);

/**
 * The sats that went back to the private balance when `before` (the route
 * as last shown, before the user called it off) was cancelled, by the kept
 * `terms`: the private contribution, plus for a mixed route the Bitcoin
 * contribution its confirmed funding moved to the reserve (the funding's
 * network fee is spent either way). Undefined when
 * no terms were kept, the terms carry no valid contributions, the route is
 * not one paid out to Bitcoin, or its state leaves the return unsettled.
 */
export function returnedToPrivate(terms: SignedBinding | undefined, before: Route | null): bigint | undefined {
  if (terms === undefined || before === null || before.state === undefined || UNSETTLED_STATES.has(before.state)) {
    return undefined;
  }
  const direction = terms.routeDirection;
  if (direction !== before.direction || (direction !== "PRIVATE_TO_MAINNET" && direction !== "MIXED_TO_MAINNET")) {
    return undefined;
  }
  const privateShare = decimalSats(terms.privateContributionSats);
  if (privateShare === undefined) {
    return undefined;
  }
  if (direction === "PRIVATE_TO_MAINNET") {
    return privateShare;
  }
  if (!isTxid(before.fundingTxid)) {
    // Never funded: the wallet's outputs were only reserved, and go back to it, not to the private balance.
    return privateShare;
  }
  const bitcoinShare = decimalSats(terms.mainnetContributionSats);
  return bitcoinShare === undefined ? undefined : privateShare + bitcoinShare;
}
