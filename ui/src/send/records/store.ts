// The local stores of original payments: the one original payment of each
// wallet, its payment history and the route ids an earlier interface kept.
// Every write is read back, so a record another screen replaced meanwhile
// stops the operation instead of being overwritten. Ids are stored as they
// were given and compared in their canonical form, so a record, history entry
// or route id kept in capitals (by this interface or an earlier one) is the
// same payment as its lower-case spelling.
import type { GuardedStorage } from "../../storage/page-storage";
import type { PaymentPresentation } from "../send-api";
import type { PaymentIdentity } from "./identity";
import { isUuid, sameId } from "../../shared/uuid";
import { isPaymentKind, reduceIdentity, sameIdentity } from "./identity";
import type { StatusAnswer } from "./judgement";
import { acceptanceFailure, judgeStatus } from "./judgement";
import { checkPresentation } from "./presentation";
import { SignedTermsStore } from "./signed-terms";
import { PaymentStoreError, STORE_TEXTS } from "./store-texts";

export { PaymentStoreError, STORE_TEXTS } from "./store-texts";

export const RECORD_PREFIX = "ombrevale.pending-send.v1.";
export const HISTORY_PREFIX = "ombrevale.payment-history.v1.";
export const ROUTE_IDS_PREFIX = "ombrevale.broadcast-pending.v1.";
/** Where an unreadable store's raw value is kept, with the wallet id and the time it was moved. */
export const QUARANTINE_PREFIX = "ombrevale.payment-quarantine.v1.";

/** The stores of one wallet that hold content this interface cannot read. */
export type StoreName = "record" | "history" | "routeIds";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string): unknown {
  // A stored text that is not JSON fails with the JSON reader's own error.
  return JSON.parse(text) as unknown;
}

function identityOf(value: unknown, walletId: string): PaymentIdentity | undefined {
  if (!isRecord(value) || !sameId(value.walletId, walletId) || !isUuid(value.operationId) || !isPaymentKind(value.kind)) {
    return undefined;
  }
  return { walletId, kind: value.kind, operationId: value.operationId };
}

export class OriginalPaymentStore {
  readonly #storage: GuardedStorage;
  readonly #now: () => number;
  /** The terms each route was signed under, kept beside the record in the same storage. */
  readonly signedTerms: SignedTermsStore;

  /** `now` gives wall-clock milliseconds, used only to name quarantined values. */
  constructor(storage: GuardedStorage, now: () => number = () => Date.now()) {
    this.#storage = storage;
    this.#now = now;
    this.signedTerms = new SignedTermsStore(storage);
  }

  /** The wallet's original payment, or null. Throws on a record that is not this wallet's valid identity. */
  readRecord(walletId: string): PaymentIdentity | null {
    const text = this.#storage.read(RECORD_PREFIX + walletId);
    if (text === null) {
      return null;
    }
    const identity = identityOf(parseJson(text), walletId);
    if (identity === undefined) {
      throw new PaymentStoreError(STORE_TEXTS.recordUnverifiable);
    }
    return identity;
  }

  /**
   * Stores `identity` as the wallet's original payment. Refuses an invalid
   * id, a stored record of another payment, and a write that did not take
   * (read back).
   */
  writeRecord(identity: PaymentIdentity): void {
    if (!isUuid(identity.operationId)) {
      throw new PaymentStoreError(STORE_TEXTS.identityInvalid);
    }
    const current = this.readRecord(identity.walletId);
    if (current !== null && (!sameId(current.operationId, identity.operationId) || current.kind !== identity.kind)) {
      throw new PaymentStoreError(STORE_TEXTS.verifyFirst);
    }
    const written = this.#storage.write(RECORD_PREFIX + identity.walletId, JSON.stringify(reduceIdentity(identity)));
    if (!written || !this.#recordIs(identity)) {
      throw new PaymentStoreError(STORE_TEXTS.notSaved);
    }
  }

  /** Removes the stored record only when it is this operation of this kind. */
  removeRecord(identity: PaymentIdentity): void {
    const text = this.#storage.read(RECORD_PREFIX + identity.walletId);
    if (text === null) {
      return;
    }
    let stored: unknown;
    try {
      stored = parseJson(text);
    } catch {
      return;
    }
    if (isRecord(stored) && sameId(stored.operationId, identity.operationId) && stored.kind === identity.kind) {
      this.#storage.remove(RECORD_PREFIX + identity.walletId);
    }
  }

  /** The history entries, then one route identity per saved route id; duplicates after the first dropped. */
  readHistory(walletId: string): PaymentIdentity[] {
    const historyText = this.#storage.read(HISTORY_PREFIX + walletId);
    const history = historyText === null ? [] : parseJson(historyText);
    if (!Array.isArray(history)) {
      throw new PaymentStoreError(STORE_TEXTS.historyUnreadable);
    }
    const entries = history.map((entry) => identityOf(entry, walletId));
    if (entries.some((entry) => entry === undefined)) {
      throw new PaymentStoreError(STORE_TEXTS.historyUnreadable);
    }
    const routeText = this.#storage.read(ROUTE_IDS_PREFIX + walletId);
    const routeIds = routeText === null ? [] : parseJson(routeText);
    if (!Array.isArray(routeIds) || !routeIds.every(isUuid)) {
      throw new PaymentStoreError(STORE_TEXTS.routeIdsUnreadable);
    }
    const all = [
      ...(entries as PaymentIdentity[]),
      ...routeIds.map((operationId): PaymentIdentity => ({ walletId, kind: "balanceRoute", operationId })),
    ];
    return all.filter((entry, index) => all.findIndex((other) => sameIdentity(other, entry)) === index).map(reduceIdentity);
  }

  /**
   * Adds `identity` to the history (unless present), leaving the record
   * alone: also for a submitted payment whose record another screen
   * replaced, so that Activity keeps following it.
   */
  appendToHistory(identity: PaymentIdentity): void {
    const history = this.readHistory(identity.walletId);
    if (!history.some((entry) => sameIdentity(entry, identity))) {
      history.push(reduceIdentity(identity));
    }
    const key = HISTORY_PREFIX + identity.walletId;
    const text = JSON.stringify(history);
    if (!this.#storage.write(key, text) || this.#storage.read(key) !== text) {
      throw new PaymentStoreError(STORE_TEXTS.notSaved);
    }
  }

  /** Moves the original payment to the history once the answer is accepted. */
  moveToHistory(identity: PaymentIdentity, answer: StatusAnswer): void {
    const failure = acceptanceFailure(identity, answer);
    if (failure !== undefined) {
      throw new PaymentStoreError(failure);
    }
    this.#requireRecord(identity, STORE_TEXTS.foregroundChanged);
    this.appendToHistory(identity);
    this.#requireRecord(identity, STORE_TEXTS.recordRetained);
    this.removeRecord(identity);
    // An accepted route may still be taken up from Activity: its terms go only once it is over.
    if (identity.kind === "balanceRoute" && judgeStatus(identity, answer).verified) {
      this.signedTerms.forget(identity.walletId, identity.operationId);
    }
  }

  /** For a route the judgement verifies: removes its record (and the terms it was signed under) and answers true; otherwise false. */
  closeRoute(identity: PaymentIdentity, answer: StatusAnswer): boolean {
    if (identity.kind !== "balanceRoute" || !judgeStatus(identity, answer).verified) {
      return false;
    }
    this.removeRecord(identity);
    this.signedTerms.forget(identity.walletId, identity.operationId);
    return true;
  }

  /** Releases the original payment to the history when its presentation says so. */
  releaseByPresentation(identity: PaymentIdentity, presentation: PaymentPresentation): void {
    const checked = checkPresentation(identity, presentation);
    if (!checked.ok) {
      throw new PaymentStoreError(checked.error);
    }
    if (!checked.released) {
      throw new PaymentStoreError(STORE_TEXTS.remainsOnSend);
    }
    this.#requireRecord(identity, STORE_TEXTS.changed);
    this.appendToHistory(identity);
    this.#requireRecord(identity, STORE_TEXTS.changed);
    this.removeRecord(identity);
  }

  /**
   * The original payment the URL selects: without "payment" and "kind", the
   * stored record; otherwise that history entry, which becomes the record.
   */
  selectFromUrl(walletId: string, query: URLSearchParams): PaymentIdentity | null {
    const operationId = query.get("payment");
    const kind = query.get("kind");
    if (operationId === null || kind === null) {
      return this.readRecord(walletId);
    }
    const entry = this.readHistory(walletId).find((item) => sameId(item.operationId, operationId) && item.kind === kind);
    if (entry === undefined) {
      throw new PaymentStoreError(STORE_TEXTS.selectFromActivity);
    }
    const current = this.readRecord(walletId);
    if (current !== null && !sameIdentity(current, entry)) {
      throw new PaymentStoreError(STORE_TEXTS.anotherNeedsVerification);
    }
    this.writeRecord(entry);
    return entry;
  }

  /** The wallet's stores whose content cannot be read. */
  unreadableStores(walletId: string): StoreName[] {
    const names: StoreName[] = [];
    try {
      this.readRecord(walletId);
    } catch {
      names.push("record");
    }
    for (const [name, prefix, check] of [
      ["history", HISTORY_PREFIX, (value: unknown) => Array.isArray(value) && value.every((entry) => identityOf(entry, walletId) !== undefined)],
      ["routeIds", ROUTE_IDS_PREFIX, (value: unknown) => Array.isArray(value) && value.every(isUuid)],
    ] as const) {
      const text = this.#storage.read(prefix + walletId);
      if (text !== null && !readable(text, check)) {
        names.push(name);
      }
    }
    return names;
  }

  /**
   * Moves each unreadable store's raw value to a quarantine key of its own
   * and clears the store, so Send is usable again while the value stays
   * for support. Only after the user confirmed. Answers the quarantine keys
   * written; throws when a value could not be kept, leaving that store as it was.
   */
  quarantineUnreadable(walletId: string): string[] {
    const stamp = String(this.#now());
    const keys: string[] = [];
    for (const name of this.unreadableStores(walletId)) {
      const key = storeKey(name, walletId);
      const raw = this.#storage.read(key);
      if (raw === null) {
        continue;
      }
      const target = `${QUARANTINE_PREFIX}${name}.${walletId}.${stamp}`;
      if (!this.#storage.write(target, raw) || this.#storage.read(target) !== raw) {
        throw new PaymentStoreError(STORE_TEXTS.notSaved);
      }
      this.#storage.remove(key);
      keys.push(target);
    }
    return keys;
  }

  #recordIs(identity: PaymentIdentity): boolean {
    try {
      const current = this.readRecord(identity.walletId);
      return current !== null && sameIdentity(current, identity);
    } catch {
      return false;
    }
  }

  #requireRecord(identity: PaymentIdentity, message: string): void {
    if (!this.#recordIs(identity)) {
      throw new PaymentStoreError(message);
    }
  }
}

function readable(text: string, check: (value: unknown) => boolean): boolean {
  try {
    return check(parseJson(text));
  } catch {
    return false;
  }
}

function storeKey(name: StoreName, walletId: string): string {
  switch (name) {
    case "record":
      return RECORD_PREFIX + walletId;
    case "history":
      return HISTORY_PREFIX + walletId;
    case "routeIds":
      return ROUTE_IDS_PREFIX + walletId;
  }
}
