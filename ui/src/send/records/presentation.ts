// The service's presentation of a payment decides when an original payment
// stops holding the Send screen: once it completed, or three hours after an
// external payment was created. The interface recomputes the policy and
// accepts the presentation only when every stated member agrees.
import type { PaymentPresentation } from "../send-api";
import { sameId } from "../../shared/uuid";
import type { PaymentIdentity, PaymentKind } from "./identity";

export const PRESENTATION_TEXTS = {
  identity: "Original payment presentation identity differs.",
  direction: "Original payment direction differs.",
  time: "Original payment time unavailable.",
  policy: "Original payment presentation policy differs.",
} as const;

/** How long an external payment stays on Send before it is released to Activity. */
export const EXTERNAL_HOLD_MS = 10_800_000;
export const STATUS_CHECK_INTERVAL_SECONDS = 120;

export type PresentationReason = "VERIFIED_COMPLETION" | "EXTERNAL_THREE_HOURS" | "PENDING";

export type PresentationResult =
  | { readonly ok: true; readonly released: boolean; readonly reason: PresentationReason }
  | { readonly ok: false; readonly error: string };

const DIRECTIONS: Readonly<Record<PaymentKind, readonly string[]>> = {
  private: ["PRIVATE_TO_PRIVATE"],
  bitcoinClient: ["MAINNET_TO_MAINNET"],
  balanceRoute: ["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"],
};

// ISO 8601 date and time with an explicit offset; other texts Date.parse
// would read by the platform's own rules.
const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})$/;

/** A time as milliseconds: an ISO 8601 text or a finite number; undefined otherwise. */
function timeOf(value: unknown): number | undefined {
  if (typeof value === "number") {
    return Number.isFinite(value) ? value : undefined;
  }
  if (typeof value !== "string" || !ISO_TIME.test(value)) {
    return undefined;
  }
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? undefined : ms;
}

function fail(error: string): PresentationResult {
  return { ok: false, error };
}

/**
 * Checks a presentation against the identity and the policy computed from
 * its own times. The deadline is compared as a point in time, so any ISO
 * 8601 spelling of the same instant agrees.
 */
export function checkPresentation(identity: PaymentIdentity, p: PaymentPresentation): PresentationResult {
  if (
    p.version !== 1 ||
    !sameId(p.walletId, identity.walletId) ||
    p.kind !== identity.kind ||
    !sameId(p.operationId, identity.operationId) ||
    typeof p.state !== "string" ||
    p.state === "" ||
    p.financialStateChanged !== false ||
    p.statusCheckIntervalSeconds !== STATUS_CHECK_INTERVAL_SECONDS
  ) {
    return fail(PRESENTATION_TEXTS.identity);
  }
  if (typeof p.direction !== "string" || !DIRECTIONS[identity.kind].includes(p.direction)) {
    return fail(PRESENTATION_TEXTS.direction);
  }
  const createdAt = timeOf(p.createdAt);
  const serverNow = timeOf(p.serverNow);
  if (createdAt === undefined || serverNow === undefined || createdAt > serverNow) {
    return fail(PRESENTATION_TEXTS.time);
  }
  const external = p.direction.endsWith("_TO_MAINNET");
  const completed = p.state === (identity.kind === "bitcoinClient" ? "CONFIRMED" : "COMPLETED");
  const expired = external && serverNow - createdAt >= EXTERNAL_HOLD_MS;
  const showOnSend = !completed && !expired;
  const reason: PresentationReason = completed ? "VERIFIED_COMPLETION" : expired ? "EXTERNAL_THREE_HOURS" : "PENDING";
  const deadlineAgrees = external
    ? typeof p.externalSendDeadline === "string" && timeOf(p.externalSendDeadline) === createdAt + EXTERNAL_HOLD_MS
    : p.externalSendDeadline === null;
  if (
    p.external !== external ||
    p.completed !== completed ||
    p.showOnSend !== showOnSend ||
    !deadlineAgrees ||
    p.reason !== reason
  ) {
    return fail(PRESENTATION_TEXTS.policy);
  }
  return { ok: true, released: !showOnSend, reason };
}
