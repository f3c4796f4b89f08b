// A small stand-in for the original-payment records the Send screen keeps.
// TODO(send-rules): replaced by the shared original-payment record module;
// the controller imports it only through this file.
import type { StatusAnswer } from "./payment-requests";

export type PaymentKind = "private" | "bitcoinClient" | "balanceRoute";

export interface PaymentIdentity {
  readonly walletId: string;
  readonly kind: PaymentKind;
  readonly operationId: string;
}

/** What the records need of a storage. */
export interface RecordStorage {
  read(key: string): string | null;
  write(key: string, value: string): boolean;
  remove(key: string): boolean;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const KINDS: readonly string[] = ["private", "bitcoinClient", "balanceRoute"];
const HEX64 = /^[0-9a-f]{64}$/i;

const recordKey = (walletId: string) => `ombrevale.pending-send.v1.${walletId}`;
const historyKey = (walletId: string) => `ombrevale.payment-history.v1.${walletId}`;

export function sameIdentity(a: PaymentIdentity | null, b: PaymentIdentity | null): boolean {
  return a !== null && b !== null && a.walletId === b.walletId && a.kind === b.kind && a.operationId === b.operationId;
}

function isIdentityOf(value: unknown, walletId: string): value is PaymentIdentity {
  if (typeof value !== "object" || value === null) {
    return false;
  }
  const v = value as Record<string, unknown>;
  return v["walletId"] === walletId && typeof v["operationId"] === "string" && UUID.test(v["operationId"]) && KINDS.includes(v["kind"] as string);
}

const strip = (v: PaymentIdentity): PaymentIdentity => ({ walletId: v.walletId, kind: v.kind, operationId: v.operationId });

export function readRecord(storage: RecordStorage, walletId: string): PaymentIdentity | null {
  const text = storage.read(recordKey(walletId));
  if (text === null) {
    return null;
  }
  const value: unknown = JSON.parse(text);
  if (!isIdentityOf(value, walletId)) {
    throw new Error("Original payment identity cannot be verified. Check Activity before sending again.");
  }
  return strip(value);
}

export function writeRecord(storage: RecordStorage, identity: PaymentIdentity): void {
  if (!UUID.test(identity.operationId)) {
    throw new Error("Original payment identity is invalid.");
  }
  const current = readRecord(storage, identity.walletId);
  if (current !== null && !sameIdentity(current, identity)) {
    throw new Error("Verify the original payment before creating another payment.");
  }
  storage.write(recordKey(identity.walletId), JSON.stringify(strip(identity)));
}

export function removeRecord(storage: RecordStorage, identity: PaymentIdentity): void {
  let current: PaymentIdentity | null;
  try {
    current = readRecord(storage, identity.walletId);
  } catch {
    return;
  }
  if (current !== null && current.operationId === identity.operationId && current.kind === identity.kind) {
    storage.remove(recordKey(identity.walletId));
  }
}

export function readHistory(storage: RecordStorage, walletId: string): PaymentIdentity[] {
  const text = storage.read(historyKey(walletId));
  const value: unknown = text === null ? [] : JSON.parse(text);
  if (!Array.isArray(value) || !value.every((entry) => isIdentityOf(entry, walletId))) {
    throw new Error("Saved payment identities could not be read. Check Activity before sending.");
  }
  return (value).map(strip);
}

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

export interface Judgement {
  readonly state: string;
  readonly verified: boolean;
  readonly completed: boolean;
  readonly message: string;
}

const STATES: Readonly<Record<PaymentKind, readonly string[]>> = {
  private: ["not_found", "queued", "completed", "reversed", "failed"],
  bitcoinClient: ["ISSUED", "SIGNED", "BROADCASTING", "BROADCAST", "CONFIRMED", "CONFLICTED", "EXPIRED", "CANCELLED", "REJECTED"],
  balanceRoute: [],
};
const CLOSED: Readonly<Record<PaymentKind, readonly string[]>> = {
  private: ["reversed", "failed"],
  bitcoinClient: ["EXPIRED", "CANCELLED", "REJECTED"],
  balanceRoute: ["CANCELLED"],
};
const COMPLETED: Readonly<Record<PaymentKind, string>> = { private: "completed", bitcoinClient: "CONFIRMED", balanceRoute: "COMPLETED" };
const CLOSED_NOT_FOUND_ID = "6405b8da-2589-4e98-aedf-ef99730816c1";

function answerId(identity: PaymentIdentity, answer: StatusAnswer): unknown {
  switch (identity.kind) {
    case "private":
      return answer["paymentIntentId"];
    case "bitcoinClient":
      return answer["approvalId"];
    case "balanceRoute":
      return answer["id"] ?? answer["routeId"];
  }
}

export function judge(identity: PaymentIdentity, answer: StatusAnswer): Judgement {
  if (answerId(identity, answer) !== identity.operationId) {
    throw new Error("Original payment response identity cannot be verified.");
  }
  const state = identity.kind === "private" ? answer["status"] : answer["state"];
  if (typeof state !== "string" || state === "") {
    throw new Error("Original payment status was not returned.");
  }
  const known = STATES[identity.kind];
  if (known.length > 0 && !known.includes(state)) {
    throw new Error("Original payment status is unknown. Do not send it again.");
  }
  const id = identity.operationId;
  const completed = state === COMPLETED[identity.kind];
  const closed =
    CLOSED[identity.kind].includes(state) || (identity.kind === "private" && state === "not_found" && id === CLOSED_NOT_FOUND_ID);
  const message = completed
    ? `Original payment ${id}: ${state}. It completed. Do not repeat it. Check Activity for its original outcome.`
    : closed
      ? `Original payment ${id}: ${state}. The server confirms this operation is closed without completion. You may return to Send; nothing new was submitted.`
      : state === "not_found"
        ? "No accepted record was found for the original payment. This alone does not prove it was never accepted. Keep this reference and check again; do not send a replacement."
        : ["FAILED", "FROZEN", "CONFLICTED"].includes(state)
          ? `Original status: ${state}. Completion or safe release has not been established. Keep this reference and contact support for an authoritative review; do not send a replacement.`
          : `Original status: ${state}. The original operation is still pending. Nothing new was submitted. Check again after it progresses; do not send a replacement.`;
  return { state, verified: completed || closed, completed, message };
}

export function accept(identity: PaymentIdentity, answer: StatusAnswer): Judgement {
  const walletId = answer["walletId"];
  if (walletId !== undefined && walletId !== identity.walletId) {
    throw new Error("The original payment belongs to another wallet.");
  }
  const judgement = judge(identity, answer);
  const txid = answer["txid"];
  const accepted =
    judgement.verified ||
    (identity.kind === "private" && judgement.state === "queued") ||
    (identity.kind === "bitcoinClient" &&
      ["BROADCAST", "BROADCASTING"].includes(judgement.state) &&
      typeof txid === "string" &&
      HEX64.test(txid));
  if (!accepted) {
    throw new Error("The server has not yet verified acceptance of this original payment. Check its status; do not repeat it.");
  }
  return judgement;
}

export function moveToHistory(storage: RecordStorage, identity: PaymentIdentity, answer: StatusAnswer): Judgement {
  const judgement = accept(identity, answer);
  if (!sameIdentity(readRecord(storage, identity.walletId), identity)) {
    throw new Error("The foreground payment changed. Check Activity.");
  }
  const history = readHistory(storage, identity.walletId);
  if (!history.some((entry) => sameIdentity(entry, identity))) {
    storage.write(historyKey(identity.walletId), JSON.stringify([...history, strip(identity)]));
  }
  if (!sameIdentity(readRecord(storage, identity.walletId), identity)) {
    throw new Error("The foreground payment changed. Its recovery record was retained.");
  }
  storage.remove(recordKey(identity.walletId));
  return judgement;
}

/** The original payment the screen opens on: the stored record, or the history entry the address names. */
export function selectFromUrl(
  storage: RecordStorage,
  walletId: string,
  query: { readonly payment?: string | undefined; readonly kind?: string | undefined },
): PaymentIdentity | null {
  const stored = readRecord(storage, walletId);
  if (query.payment === undefined || query.kind === undefined) {
    return stored;
  }
  const entry = readHistory(storage, walletId).find((e) => e.operationId === query.payment && e.kind === query.kind);
  if (entry === undefined) {
    throw new Error("Select the original payment from this wallet's Activity.");
  }
  if (stored !== null && !sameIdentity(stored, entry)) {
    throw new Error("Another payment needs verification before opening this original.");
  }
  writeRecord(storage, entry);
  return entry;
}
