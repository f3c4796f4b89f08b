// How a payment in progress names its state: a status text shared with the
// activity rows, one of the panel's own texts, or the state as received.
import type { Locale } from "../i18n";
import type { StatusKey } from "../overview/activity-row";
import { overviewText } from "../overview/overview-texts";
import { isolatedOutsideText } from "../shared/outside-text";
import { activityText } from "./activity-texts";

export type ProgressStateName =
  | { readonly kind: "status"; readonly key: StatusKey }
  | { readonly kind: "own"; readonly key: "walletFrozen" | "paymentNotFound" | "statusUnavailable" }
  | { readonly kind: "text"; readonly text: string };

const NAMES: Readonly<Record<string, ProgressStateName>> = (() => {
  const table: Record<string, ProgressStateName> = {};
  const add = (name: ProgressStateName, states: readonly string[]) => {
    for (const state of states) {
      table[state] = name;
    }
  };
  const status = (key: StatusKey): ProgressStateName => ({ kind: "status", key });
  add(status("broadcast"), ["broadcast", "broadcasting", "funding_broadcast", "reserve_withdrawal_broadcast"]);
  add(status("notSent"), ["created", "not sent"]);
  add(status("authorised"), ["issued", "reserved", "authorized", "authorised"]);
  add(status("processing"), ["funding_preparing", "private_credited", "private_transfer_submitted", "processing"]);
  add(status("awaitingSignature"), ["funding_prepared", "reserve_withdrawal_prepared", "awaiting signature"]);
  add(status("signed"), ["funding_signed", "reserve_withdrawal_signed", "signed"]);
  add(status("awaitingConfirmation"), ["funding_confirming", "awaiting bitcoin confirmation"]);
  add(status("fundingConfirmed"), ["bridge_confirmed"]);
  add({ kind: "own", key: "walletFrozen" }, ["frozen"]);
  add({ kind: "own", key: "paymentNotFound" }, ["not_found"]);
  for (const key of [
    "confirmed",
    "completed",
    "secured",
    "queued",
    "pending",
    "reversed",
    "failed",
    "expired",
    "conflicted",
    "rejected",
    "cancelled",
  ] as const) {
    add(status(key), [key]);
  }
  return table;
})();

/** The name of `state` (null: its read failed), compared in lower case. */
export function progressStateName(state: string | null): ProgressStateName {
  if (state === null) {
    return { kind: "own", key: "statusUnavailable" };
  }
  return Object.hasOwn(NAMES, state.toLowerCase()) ? (NAMES[state.toLowerCase()] as ProgressStateName) : { kind: "text", text: state };
}

/** The name of `state` in `locale`: its label, or the state as received, without direction controls and isolated. */
export function progressStateText(state: string | null, locale: Locale): string {
  const name = progressStateName(state);
  switch (name.kind) {
    case "status":
      return overviewText(locale, name.key);
    case "own":
      return activityText(locale, name.key);
    case "text":
      return isolatedOutsideText(name.text);
  }
}
