// How the service's account of an original payment is judged, and when the
// payment may leave the Send screen for the history.
import { ltrIsolate } from "../../i18n/bidi";
import { sameId } from "../../shared/uuid";
import type { PaymentIdentity, PaymentKind } from "./identity";

export const ROUTE_STATES = [
  "CREATED",
  "AUTHORIZED",
  "RESERVED",
  "FUNDING_PREPARING",
  "FUNDING_PREPARED",
  "FUNDING_SIGNED",
  "FUNDING_BROADCAST",
  "FUNDING_CONFIRMING",
  "BRIDGE_CONFIRMED",
  "PRIVATE_CREDITED",
  "PRIVATE_TRANSFER_SUBMITTED",
  "RESERVE_WITHDRAWAL_PREPARED",
  "RESERVE_WITHDRAWAL_SIGNED",
  "RESERVE_WITHDRAWAL_BROADCAST",
  "COMPLETED",
  "FAILED",
  "CANCELLED",
  "FROZEN",
] as const;

const STATES: Readonly<Record<PaymentKind, readonly string[]>> = {
  private: ["not_found", "queued", "completed", "reversed", "failed"],
  bitcoinClient: ["ISSUED", "SIGNED", "BROADCASTING", "BROADCAST", "CONFIRMED", "CONFLICTED", "EXPIRED", "CANCELLED", "REJECTED"],
  balanceRoute: ROUTE_STATES,
};

const COMPLETED: Readonly<Record<PaymentKind, string>> = {
  private: "completed",
  bitcoinClient: "CONFIRMED",
  balanceRoute: "COMPLETED",
};

const CLOSED: Readonly<Record<PaymentKind, readonly string[]>> = {
  private: ["reversed", "failed"],
  bitcoinClient: ["EXPIRED", "CANCELLED", "REJECTED"],
  balanceRoute: ["CANCELLED"],
};

/** The one private transfer the service closed by leaving no record of it. */
export const CLOSED_UNRECORDED_TRANSFER = "6405b8da-2589-4e98-aedf-ef99730816c1";

export const JUDGEMENT_TEXTS = {
  identity: "Original payment response identity cannot be verified.",
  missing: "Original payment status was not returned.",
  unknown: "Original payment status is unknown. Do not send it again.",
  notFound:
    "No accepted record was found for the original payment. This alone does not prove it was never accepted. Keep this reference and check again; do not send a replacement.",
  otherWallet: "The original payment belongs to another wallet.",
  identityChanged: "The original payment identity changed.",
  unknownRoute: "The original payment route is unknown.",
  notAccepted: "The server has not yet verified acceptance of this original payment. Check its status; do not repeat it.",
} as const;

/** A status answer of any kind, as read from the service; every member is checked here. */
export interface StatusAnswer {
  readonly paymentIntentId?: string;
  readonly approvalId?: string;
  readonly id?: string;
  readonly routeId?: string;
  readonly status?: string;
  readonly state?: string;
  readonly walletId?: string;
  readonly txid?: string | null;
  readonly direction?: string;
  readonly fundingTxid?: string | null;
  readonly reserveWithdrawalTxid?: string | null;
}

export type Outcome = "completed" | "closed" | "open";

export interface Judgement {
  /** The state when the answer was readable and known; undefined otherwise. */
  readonly state: string | undefined;
  /** Completed or closed: the service has given a final account. */
  readonly verified: boolean;
  readonly outcome: Outcome;
  readonly message: string;
}

function answerId(kind: PaymentKind, answer: StatusAnswer): string | undefined {
  switch (kind) {
    case "private":
      return answer.paymentIntentId;
    case "bitcoinClient":
      return answer.approvalId;
    case "balanceRoute": {
      // A route answer whose id and routeId name two routes is the account of neither.
      const { id, routeId } = answer;
      return id !== undefined && routeId !== undefined && !sameId(id, routeId) ? undefined : (id ?? routeId);
    }
  }
}

function unverified(message: string, state?: string): Judgement {
  return { state, verified: false, outcome: "open", message };
}

function openMessage(state: string): string {
  if (state === "not_found") {
    return JUDGEMENT_TEXTS.notFound;
  }
  if (state === "FAILED" || state === "FROZEN" || state === "CONFLICTED") {
    return `Original status: ${ltrIsolate(state)}. Completion or safe release has not been established. Keep this reference and contact support for an authoritative review; do not send a replacement.`;
  }
  return `Original status: ${ltrIsolate(state)}. The original operation is still pending. Nothing new was submitted. Check again after it progresses; do not send a replacement.`;
}

/** The judgement of a status answer for the identity it was read for. */
export function judgeStatus(identity: PaymentIdentity, answer: StatusAnswer): Judgement {
  const { kind, operationId } = identity;
  if (!sameId(answerId(kind, answer), operationId)) {
    return unverified(JUDGEMENT_TEXTS.identity);
  }
  const state = kind === "private" ? answer.status : answer.state;
  if (state === undefined || state === "") {
    return unverified(JUDGEMENT_TEXTS.missing);
  }
  if (!STATES[kind].includes(state)) {
    return unverified(JUDGEMENT_TEXTS.unknown);
  }
  if (state === COMPLETED[kind]) {
    return {
      state,
      verified: true,
      outcome: "completed",
      message: `Original payment ${ltrIsolate(operationId)}: ${ltrIsolate(state)}. It completed. Do not repeat it. Check Activity for its original outcome.`,
    };
  }
  const closed =
    CLOSED[kind].includes(state) || (kind === "private" && state === "not_found" && sameId(operationId, CLOSED_UNRECORDED_TRANSFER));
  if (closed) {
    return {
      state,
      verified: true,
      outcome: "closed",
      message: `Original payment ${ltrIsolate(operationId)}: ${ltrIsolate(state)}. The server confirms this operation is closed without completion. You may return to Send; nothing new was submitted.`,
    };
  }
  return unverified(openMessage(state), state);
}

const TXID = /^[0-9a-f]{64}$/i;
const isTxid = (value: unknown): boolean => typeof value === "string" && TXID.test(value);

const FUNDING_ACCEPTED = ["FUNDING_BROADCAST", "FUNDING_CONFIRMING", "BRIDGE_CONFIRMED", "PRIVATE_CREDITED", "PRIVATE_TRANSFER_SUBMITTED"];
const WITHDRAWAL_ACCEPTED = ["RESERVE_WITHDRAWAL_PREPARED", "RESERVE_WITHDRAWAL_SIGNED", "RESERVE_WITHDRAWAL_BROADCAST"];
const ROUTE_DIRECTIONS = ["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"];

function routeAccepted(identity: PaymentIdentity, answer: StatusAnswer): string | undefined {
  if (answer.routeId !== undefined && !sameId(answer.routeId, identity.operationId)) {
    return JUDGEMENT_TEXTS.identityChanged;
  }
  const direction = answer.direction ?? "";
  if (!ROUTE_DIRECTIONS.includes(direction)) {
    return JUDGEMENT_TEXTS.unknownRoute;
  }
  const state = answer.state ?? "";
  const funding = direction !== "PRIVATE_TO_MAINNET" && FUNDING_ACCEPTED.includes(state) && isTxid(answer.fundingTxid);
  const withdrawal =
    direction !== "MAINNET_TO_PRIVATE" &&
    WITHDRAWAL_ACCEPTED.includes(state) &&
    (direction !== "MIXED_TO_MAINNET" || isTxid(answer.fundingTxid)) &&
    (state === "RESERVE_WITHDRAWAL_PREPARED" || isTxid(answer.reserveWithdrawalTxid));
  return funding || withdrawal ? undefined : JUDGEMENT_TEXTS.notAccepted;
}

/**
 * Whether the answer lets the record move to the history: its wallet (when
 * given) is the identity's, and the service has given a final account or
 * shown that it accepted the payment. Undefined when accepted, else the
 * reason.
 */
export function acceptanceFailure(identity: PaymentIdentity, answer: StatusAnswer): string | undefined {
  if (answer.walletId !== undefined && !sameId(answer.walletId, identity.walletId)) {
    return JUDGEMENT_TEXTS.otherWallet;
  }
  if (judgeStatus(identity, answer).verified) {
    return undefined;
  }
  switch (identity.kind) {
    case "private":
      return sameId(answer.paymentIntentId, identity.operationId) && answer.status === "queued" ? undefined : JUDGEMENT_TEXTS.notAccepted;
    case "bitcoinClient":
      return sameId(answer.approvalId, identity.operationId) &&
        (answer.state === "BROADCAST" || answer.state === "BROADCASTING") &&
        isTxid(answer.txid)
        ? undefined
        : JUDGEMENT_TEXTS.notAccepted;
    case "balanceRoute":
      return sameId(answer.id ?? answer.routeId, identity.operationId) ? routeAccepted(identity, answer) : JUDGEMENT_TEXTS.notAccepted;
  }
}

/** What the screen does once an original payment has been accounted for. */
export type Settlement =
  | { readonly kind: "receipt" }
  | { readonly kind: "closed"; readonly state: string }
  | { readonly kind: "pending"; readonly message: string };

/**
 * A payment that closed without completing (a private transfer failed or
 * reversed, a Bitcoin approval expired, cancelled or rejected, a route
 * cancelled) is reported as closed, never as sent; only an accepted,
 * unclosed payment earns a receipt.
 */
export function settlementOf(identity: PaymentIdentity, answer: StatusAnswer): Settlement {
  const judgement = judgeStatus(identity, answer);
  if (judgement.outcome === "closed") {
    return { kind: "closed", state: judgement.state ?? "" };
  }
  const failure = acceptanceFailure(identity, answer);
  return failure === undefined ? { kind: "receipt" } : { kind: "pending", message: failure };
}
