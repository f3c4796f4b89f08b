// Who a payment is: the wallet, its kind and the service's id for it.
import { sameId } from "../../shared/uuid";

export const PAYMENT_KINDS = ["private", "bitcoinClient", "balanceRoute"] as const;
export type PaymentKind = (typeof PAYMENT_KINDS)[number];

/**
 * A payment as the local stores know it; two are the same when their kinds
 * are equal and their wallet and operation ids name the same ids (a UUID in
 * capitals is the same UUID). Ids are kept as they were given.
 */
export interface PaymentIdentity {
  readonly walletId: string;
  readonly kind: PaymentKind;
  readonly operationId: string;
}

export function isPaymentKind(value: unknown): value is PaymentKind {
  return typeof value === "string" && (PAYMENT_KINDS as readonly string[]).includes(value);
}

/** The kinds equal, the wallet and operation ids the same ids. */
export function sameIdentity(a: PaymentIdentity, b: PaymentIdentity): boolean {
  return a.kind === b.kind && sameId(a.walletId, b.walletId) && sameId(a.operationId, b.operationId);
}

/** The three members alone, whatever else `value` carried. */
export function reduceIdentity(value: PaymentIdentity): PaymentIdentity {
  return { walletId: value.walletId, kind: value.kind, operationId: value.operationId };
}

/** Where Send reopens a past payment: "/send?payment=…&kind=…". */
export function reopenUrl(identity: PaymentIdentity): string {
  return `/send?payment=${encodeURIComponent(identity.operationId)}&kind=${identity.kind}`;
}

/** The service path of the payment's status. */
export function statusPath(identity: PaymentIdentity): string {
  const id = encodeURIComponent(identity.operationId);
  switch (identity.kind) {
    case "private":
      return `/transfers/${id}/status`;
    case "bitcoinClient":
      return `/bitcoin/noncustodial/approvals/${id}`;
    case "balanceRoute":
      return `/balance-routing/${id}`;
  }
}

/** The service path of the payment's presentation. */
export function presentationPath(identity: PaymentIdentity): string {
  return `/payments/presentation/${encodeURIComponent(identity.kind)}/${encodeURIComponent(identity.operationId)}`;
}
