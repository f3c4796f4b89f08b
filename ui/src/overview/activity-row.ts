// How one activity entry reads: its title, status label and tone, and amount.
import { formatBtc, formatBtcNumber } from "../i18n/numbers";
import { parseSatsText } from "../payments/amounts";
import type { RouteShape } from "../send/routes/route-label";
import type { ActivityEntry } from "./service-reads";
import { withoutBidiControls } from "../shared/outside-text";

export type StatusTone = "neutral" | "pending" | "success" | "danger";

export const STATUS_KEYS = [
  "completed",
  "confirmed",
  "secured",
  "queued",
  "pending",
  "reversed",
  "failed",
  "broadcast",
  "expired",
  "conflicted",
  "processing",
  "rejected",
  "cancelled",
  "notSent",
  "authorised",
  "awaitingSignature",
  "signed",
  "awaitingConfirmation",
  "fundingConfirmed",
] as const;
export type StatusKey = (typeof STATUS_KEYS)[number];

/** A balance route's state, by the service's authoritative status. */
const ROUTE_STATES: Readonly<Record<string, readonly [StatusKey, StatusTone]>> = {
  CREATED: ["notSent", "neutral"],
  AUTHORIZED: ["authorised", "pending"],
  RESERVED: ["authorised", "pending"],
  FUNDING_PREPARED: ["awaitingSignature", "pending"],
  RESERVE_WITHDRAWAL_PREPARED: ["awaitingSignature", "pending"],
  FUNDING_SIGNED: ["signed", "pending"],
  RESERVE_WITHDRAWAL_SIGNED: ["signed", "pending"],
  FUNDING_BROADCAST: ["broadcast", "pending"],
  RESERVE_WITHDRAWAL_BROADCAST: ["broadcast", "pending"],
  FUNDING_CONFIRMING: ["awaitingConfirmation", "pending"],
  BRIDGE_CONFIRMED: ["fundingConfirmed", "pending"],
  FUNDING_PREPARING: ["processing", "pending"],
  PRIVATE_CREDITED: ["processing", "pending"],
  PRIVATE_TRANSFER_SUBMITTED: ["processing", "pending"],
  COMPLETED: ["completed", "success"],
  SETTLED: ["completed", "success"],
  FAILED: ["failed", "danger"],
  REJECTED: ["failed", "danger"],
  EXPIRED: ["expired", "danger"],
  CANCELLED: ["cancelled", "danger"],
  FROZEN: ["secured", "danger"],
};

const SUCCESS = new Set(["completed", "confirmed", "secured"]);
const DANGER = new Set(["reversed", "failed", "rejected", "cancelled"]);

export function isBalanceRoute(entry: ActivityEntry): boolean {
  return entry.id.startsWith("balance-route:");
}

export type EntryTitle =
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "route"; readonly shape: RouteShape }
  | { readonly kind: "key"; readonly key: "externalBitcoinSend" | "regtestDeposit" };

export function entryTitle(entry: ActivityEntry): EntryTitle {
  if (isBalanceRoute(entry)) {
    // The entry says only where the route went, not how it was funded: it
    // is named as the route of that direction the private balance pays.
    const direction = entry.transactionType === "external-bitcoin" ? "PRIVATE_TO_MAINNET" : "MAINNET_TO_PRIVATE";
    return { kind: "route", shape: { direction } };
  }
  const title = entry.title ?? "";
  switch (title.toLowerCase()) {
    case "external bitcoin send":
      return { kind: "key", key: "externalBitcoinSend" };
    case "regtest deposit":
      return { kind: "key", key: "regtestDeposit" };
    default:
      return { kind: "text", text: title };
  }
}

/** The status's label: a known key, or the raw status text when the dictionary has none. */
export type EntryStatus = { readonly label: StatusKey | { readonly raw: string }; readonly tone: StatusTone };

const STATUS_BY_TEXT: Readonly<Record<string, StatusKey>> = {
  completed: "completed",
  confirmed: "confirmed",
  secured: "secured",
  queued: "queued",
  pending: "pending",
  reversed: "reversed",
  failed: "failed",
  broadcast: "broadcast",
  expired: "expired",
  conflicted: "conflicted",
  processing: "processing",
  rejected: "rejected",
  cancelled: "cancelled",
  "not sent": "notSent",
  authorised: "authorised",
  "awaiting signature": "awaitingSignature",
  signed: "signed",
  "awaiting bitcoin confirmation": "awaitingConfirmation",
};

/**
 * The entry's status label and tone. An unknown status shows "txStatus" and
 * the status as sent (its direction characters removed first, so that the
 * capital falls on its first letter); the badge isolates it.
 */
export function entryStatus(entry: ActivityEntry): EntryStatus {
  if (isBalanceRoute(entry)) {
    const route = ROUTE_STATES[(entry.authoritativeStatus ?? "").toUpperCase()];
    if (route !== undefined) {
      return { label: route[0], tone: route[1] };
    }
  }
  const status = withoutBidiControls(entry.status ?? "").toLowerCase();
  const tone: StatusTone = SUCCESS.has(status) ? "success" : DANGER.has(status) ? "danger" : "pending";
  const key = STATUS_BY_TEXT[status];
  const capitalised = status.charAt(0).toUpperCase() + status.slice(1);
  return { label: key ?? { raw: `txStatus${capitalised}` }, tone };
}

/** "+0.00001500 BTC" (in `locale`) from amountSats when not 0, else from amount when not 0, else nothing. */
export function entryAmount(entry: ActivityEntry, locale: string): string | undefined {
  const incoming = entry.direction === "incoming";
  const sats = parseSatsText(entry.amountSats);
  if (sats !== undefined && sats !== 0n) {
    const magnitude = sats < 0n ? -sats : sats;
    return formatBtc(locale, incoming ? magnitude : -magnitude, true);
  }
  if (typeof entry.amount === "number" && Number.isFinite(entry.amount) && entry.amount !== 0) {
    const magnitude = Math.abs(entry.amount);
    return formatBtcNumber(locale, incoming ? magnitude : -magnitude, 8, true);
  }
  return undefined;
}
