// The routes' view of the Send screen's original-payment store for one wallet.
import type { PaymentIdentity } from "../records/identity";
import type { StatusAnswer } from "../records/judgement";
import type { OriginalPaymentStore } from "../records/store";
import { sameId } from "../../shared/uuid";
import { sameIdentity } from "../records/identity";
import { TermsAlreadyKept } from "../records/signed-terms";
import type { RouteRecords } from "./route-chain";
import { KnownRouteId } from "./route-chain";
import type { Route } from "./route-model";
import { routeIdOf } from "./route-model";

/** The members of a route the original-payment judgement reads. */
export function routeStatusAnswer(route: Route): StatusAnswer {
  const answer: Record<string, string | null> = {};
  for (const member of ["id", "routeId", "state", "direction", "fundingTxid", "reserveWithdrawalTxid"] as const) {
    const value = route[member];
    if (value !== undefined) {
      answer[member] = value;
    }
  }
  return answer;
}

/**
 * Route records of `walletId` in `store`: a route is recorded under kind
 * "balanceRoute", after the terms it is signed under, which are never
 * replaced; an id is known when any of the wallet's stores names it (the
 * history with the route ids an earlier interface kept); a cancelled route
 * closes the record only when the stored record is that very route (or
 * there is none) and the status judgement calls it closed.
 */
export function storeRouteRecords(store: OriginalPaymentStore, walletId: string): RouteRecords {
  return {
    write(routeId, signedUnder) {
      try {
        store.signedTerms.keep(walletId, routeId, signedUnder);
      } catch (error: unknown) {
        throw error instanceof TermsAlreadyKept ? new KnownRouteId() : error;
      }
      store.writeRecord({ walletId, kind: "balanceRoute", operationId: routeId });
    },
    knows(routeId) {
      const named = (identity: PaymentIdentity | null) => identity !== null && sameId(identity.operationId, routeId);
      return (
        store.signedTerms.holds(walletId, routeId) ||
        named(store.readRecord(walletId)) ||
        store.readHistory(walletId).some(named)
      );
    },
    signedTerms(routeId) {
      return store.signedTerms.read(walletId, routeId);
    },
    closeCancelled(route) {
      const routeId = routeIdOf(route);
      if (routeId === undefined || route.state !== "CANCELLED") {
        return false;
      }
      const identity = { walletId, kind: "balanceRoute" as const, operationId: routeId };
      const recorded = store.readRecord(walletId);
      if (recorded !== null && !sameIdentity(recorded, identity)) {
        return false;
      }
      return store.closeRoute(identity, routeStatusAnswer(route));
    },
  };
}
