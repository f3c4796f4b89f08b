// What a balance route moves in the service's private ledger, each movement
// once: the route's private contribution leaves the sender's private balance
// when the route first waits for the wallet's signature (from then on it is
// no longer spendable), the private destination is credited when the route
// completes, and a route called off or failed before its payout was made
// gives back what it took: its private contribution, and its Bitcoin funding
// (already the reserve's) as private balance. Once the reserve has signed and
// made the payout, what the route took was paid out and nothing comes back,
// however the route ends. The Bitcoin contribution itself leaves the wallet's
// outputs with the funding transaction.
import type { RouteRecord } from "./balance-routes";
import type { Clock } from "./clock";
import { ServiceRefusal } from "./http";
import { creditPrivate, movePrivate } from "./ledger";
import type { Payments } from "./payments";
import type { Store } from "./store";

/** A route's movements in the private ledger so far. */
export interface RouteSettlementState {
  /** The private contribution taken from the sender's private balance. */
  privateTakenSats: bigint;
  /** The bridge funding the reserve accepted for the route. */
  fundedSats: bigint;
  /** The reserve signed and made the route's payout: what the route took is spent. */
  paidOut: boolean;
  /** How the route ended for the ledger, once it did: nothing moves after that. */
  outcome: "delivered" | "returned" | undefined;
  /** What went back to the sender's private balance when the route ended undelivered. */
  returnedSats: bigint;
}

export function openSettlement(): RouteSettlementState {
  return { privateTakenSats: 0n, fundedSats: 0n, paidOut: false, outcome: undefined, returnedSats: 0n };
}

export class RouteSettlement {
  constructor(
    private readonly store: Store,
    private readonly payments: Payments,
    private readonly clock: Clock,
  ) {}

  /**
   * Takes the route's private contribution from the sender's private
   * balance, once; refused, with nothing taken, when the balance no longer
   * holds it.
   */
  hold(route: RouteRecord): void {
    const settlement = route.settlement;
    const owed = route.privateContributionSats - settlement.privateTakenSats;
    if (settlement.outcome !== undefined || owed <= 0n) {
      return;
    }
    if (this.store.requireWallet(route.walletId).balances.privateSats < owed) {
      throw new ServiceRefusal(409, "SEND_INSUFFICIENT_FUNDS", "insufficient private balance for the route's private contribution");
    }
    movePrivate(this.store.requireWallet(route.walletId), -owed);
    settlement.privateTakenSats += owed;
  }

  /** Records the bridge funding the reserve accepted for the route. */
  funded(route: RouteRecord, sats: bigint): void {
    route.settlement.fundedSats = sats;
  }

  /** Records that the reserve signed and made the route's payout, whatever state the route is in. */
  paidOut(route: RouteRecord): void {
    route.settlement.paidOut = true;
  }

  /** Settles what the route's state now says: delivery once completed, a return once called off or failed. */
  follow(route: RouteRecord): void {
    if (route.settlement.outcome !== undefined) {
      return;
    }
    if (route.state === "COMPLETED") {
      this.#deliver(route);
    } else if (route.state === "CANCELLED" || route.state === "FAILED") {
      // A payout already made (from its signature on, not only once it is
      // broadcast) was delivered to the recipient: nothing comes back.
      if (route.settlement.paidOut || route.reserveWithdrawalTxid !== null) {
        route.settlement.outcome = "delivered";
      } else {
        this.#giveBack(route);
      }
    }
  }

  #deliver(route: RouteRecord): void {
    const settlement = route.settlement;
    // A completion a test scripted before any signature still spends the contribution.
    movePrivate(this.store.requireWallet(route.walletId), settlement.privateTakenSats - route.privateContributionSats);
    settlement.privateTakenSats = route.privateContributionSats;
    settlement.outcome = "delivered";
    if (route.direction !== "MAINNET_TO_PRIVATE") {
      return;
    }
    const recipient = this.store.walletByAddress(route.destination);
    if (recipient !== undefined) {
      const sender = this.store.requireWallet(route.walletId).ombrevaleAddress;
      creditPrivate(this.store, this.payments, {
        paymentIntentId: route.id,
        walletId: recipient.id,
        sender,
        amountSats: route.amountSats,
        receivedAt: this.clock.now(),
      });
    }
  }

  #giveBack(route: RouteRecord): void {
    const settlement = route.settlement;
    const returned = settlement.privateTakenSats + settlement.fundedSats;
    movePrivate(this.store.requireWallet(route.walletId), returned);
    settlement.returnedSats = returned;
    settlement.outcome = "returned";
  }
}
