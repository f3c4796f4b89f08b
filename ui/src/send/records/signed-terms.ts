// The terms each route of a wallet was signed under, kept by this interface
// beside the original-payment record: the binding the user reviewed and
// authorised, written before anything is signed for the route. A route taken
// up again (after a restart too) is held to these, never to the service's own
// account of what was signed.
import type { GuardedStorage } from "../../storage/page-storage";
import { isUuid, sameId } from "../../shared/uuid";
import { STORE_TEXTS, PaymentStoreError } from "./store-texts";

export const SIGNED_TERMS_PREFIX = "ombrevale.route-terms.v1.";
/**
 * The most routes whose terms a wallet keeps; the oldest goes first. A route
 * whose terms went is refused when taken up, never signed unchecked, and can
 * still be cancelled.
 */
export const MAX_SIGNED_TERMS = 16;

/** A binding as it was signed: the service's JSON object, kept whole. */
export type SignedBinding = Readonly<Record<string, unknown>>;

interface Entry {
  readonly routeId: string;
  readonly binding: SignedBinding;
}

/**
 * Refusal to keep terms for a route whose terms are already kept: they are
 * the ones its signature was given under, and a route id offered again is
 * never a new route.
 */
export class TermsAlreadyKept extends PaymentStoreError {}

function isBinding(value: unknown): value is SignedBinding {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isEntry(value: unknown): value is Entry {
  return isBinding(value) && isUuid(value.routeId) && isBinding(value.binding);
}

export class SignedTermsStore {
  readonly #storage: GuardedStorage;

  constructor(storage: GuardedStorage) {
    this.#storage = storage;
  }

  /** The wallet's kept entries; content that cannot be read counts as none kept. */
  #entries(walletId: string): Entry[] {
    const text = this.#storage.read(SIGNED_TERMS_PREFIX + walletId);
    if (text === null) {
      return [];
    }
    try {
      const value: unknown = JSON.parse(text);
      return Array.isArray(value) && value.every(isEntry) ? value : [];
    } catch {
      return [];
    }
  }

  #store(walletId: string, entries: readonly Entry[]): boolean {
    const key = SIGNED_TERMS_PREFIX + walletId;
    const text = JSON.stringify(entries);
    return this.#storage.write(key, text) && this.#storage.read(key) === text;
  }

  /**
   * Keeps `binding` as the terms route `routeId` is signed under. Terms
   * already kept for that id are never replaced: throws `TermsAlreadyKept`.
   * Also throws when they could not be kept (read back), so that nothing is
   * signed without them.
   */
  keep(walletId: string, routeId: string, binding: SignedBinding): void {
    if (!isUuid(routeId)) {
      throw new PaymentStoreError(STORE_TEXTS.identityInvalid);
    }
    const kept = this.#entries(walletId);
    if (kept.some((entry) => sameId(entry.routeId, routeId))) {
      throw new TermsAlreadyKept("Terms are already kept for this route; they are never replaced.");
    }
    const entries = [...kept, { routeId, binding }].slice(-MAX_SIGNED_TERMS);
    if (!this.#store(walletId, entries)) {
      throw new PaymentStoreError(STORE_TEXTS.notSaved);
    }
  }

  /** True when terms are kept for `routeId` (in either case). */
  holds(walletId: string, routeId: string): boolean {
    return this.#entries(walletId).some((entry) => sameId(entry.routeId, routeId));
  }

  /** The terms kept for the route (its id in either case), or undefined when none were. */
  read(walletId: string, routeId: string): SignedBinding | undefined {
    return this.#entries(walletId).find((entry) => sameId(entry.routeId, routeId))?.binding;
  }

  /** Drops the route's terms (its id in either case): it can never be taken up again. */
  forget(walletId: string, routeId: string): void {
    const entries = this.#entries(walletId);
    const left = entries.filter((entry) => !sameId(entry.routeId, routeId));
    if (left.length !== entries.length) {
      this.#store(walletId, left);
    }
  }
}
