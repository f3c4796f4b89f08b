// Saves preference changes one after another, so quick successive changes
// (theme then language) neither lose nor reorder each other, while the
// cached record shows the last confirmed answer plus every change still
// waiting.
import type { QueryClient } from "@tanstack/react-query";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { walletPreferencesQueryKey } from "./preferences-key";

export const SESSION_REQUIRED_MESSAGE = "A wallet session is required to save preferences.";
export const LOAD_FIRST_MESSAGE = "Load wallet preferences before saving.";
export const SESSION_CHANGED_MESSAGE = "Wallet session changed; preference save cancelled.";

export type PutWalletPreferences = (
  changes: WalletPreferences,
  init: { readonly signal: AbortSignal },
) => Promise<WalletPreferences>;

export interface WalletPreferencesSaveQueueOptions {
  readonly queryClient: QueryClient;
  /** The fully signed-in wallet the page was built for, or null. */
  readonly walletId: string | null;
  /** The fully signed-in wallet now; a save whose turn comes under another one is cancelled. */
  readonly currentWalletId: () => string | null;
  readonly put: PutWalletPreferences;
}

type Members = { -readonly [K in keyof WalletPreferences]: WalletPreferences[K] };

/** `record` with the members of `names` taken from `source` (absent there, absent here). */
function withMembersOf(
  record: WalletPreferences,
  source: WalletPreferences,
  names: readonly (keyof WalletPreferences)[],
): WalletPreferences {
  const next: Members = { ...record };
  for (const name of names) {
    if (source[name] === undefined) {
      delete next[name];
    } else {
      Object.assign(next, { [name]: source[name] });
    }
  }
  return next;
}

/** One per Settings page and signed-in wallet; dispose it when either goes. */
export class WalletPreferencesSaveQueue {
  readonly #queryClient: QueryClient;
  readonly #walletId: string | null;
  readonly #currentWalletId: () => string | null;
  readonly #put: PutWalletPreferences;
  readonly #key: readonly unknown[];

  #confirmed: WalletPreferences | undefined;
  #lastNumber = 0;
  // Partial records of the saves queued or running, by number; a Map keeps
  // them in the order they were asked.
  readonly #pending = new Map<number, WalletPreferences>();
  #tail: Promise<unknown> = Promise.resolve();
  #running: AbortController | null = null;
  #disposed = false;
  readonly #listeners = new Set<() => void>();

  constructor(options: WalletPreferencesSaveQueueOptions) {
    this.#queryClient = options.queryClient;
    this.#walletId = options.walletId;
    this.#currentWalletId = options.currentWalletId;
    this.#put = options.put;
    this.#key = walletPreferencesQueryKey(options.walletId);
  }

  /** True while any save is queued or running. */
  get pending(): boolean {
    return this.#pending.size > 0;
  }

  /** Calls listener whenever `pending` may have changed; returns the unsubscriber. */
  readonly subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => {
      this.#listeners.delete(listener);
    };
  };

  /** Queues a save of `changes`; answers the stored record or fails. */
  save(changes: WalletPreferences): Promise<WalletPreferences> {
    const current = this.#currentWalletId();
    if (this.#walletId === null || current === null) {
      return Promise.reject(new Error(SESSION_REQUIRED_MESSAGE));
    }
    if (this.#cancelled()) {
      return Promise.reject(new Error(SESSION_CHANGED_MESSAGE));
    }
    const cached = this.#queryClient.getQueryData<WalletPreferences>(this.#key);
    if (cached === undefined) {
      return Promise.reject(new Error(LOAD_FIRST_MESSAGE));
    }
    this.#confirmed ??= cached;

    this.#lastNumber += 1;
    const number = this.#lastNumber;
    this.#pending.set(number, changes);
    this.#notify();
    // A re-read landing now would drop the changes still waiting. Cancelling
    // restores the cached record at once, so the theme below stays.
    void this.#queryClient.cancelQueries({ queryKey: this.#key, exact: true });
    if (changes.theme !== undefined) {
      this.#patchCached((record) => ({ ...record, theme: changes.theme }));
    }

    // Each save waits for the one before it, whether that one failed or not.
    const turn = this.#tail.then(() => this.#send(number, changes));
    this.#tail = turn.catch(() => undefined);
    return turn;
  }

  /**
   * For page close and wallet change: aborts the running save, fails the
   * waiting ones when their turn comes, and shows the confirmed theme again.
   */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    this.#disposed = true;
    this.#running?.abort();
    const confirmed = this.#confirmed;
    if (confirmed !== undefined) {
      this.#patchCached((record) => withMembersOf(record, confirmed, ["theme"]));
    }
  }

  async #send(number: number, changes: WalletPreferences): Promise<WalletPreferences> {
    let reply: WalletPreferences;
    try {
      if (this.#cancelled()) {
        throw new Error(SESSION_CHANGED_MESSAGE);
      }
      const controller = new AbortController();
      this.#running = controller;
      try {
        reply = await this.#put(this.#body(changes), { signal: controller.signal });
      } finally {
        this.#running = null;
      }
      if (this.#cancelled()) {
        throw new Error(SESSION_CHANGED_MESSAGE);
      }
    } catch (error) {
      this.#settle(number);
      this.#undo(changes);
      throw this.#disposed ? new Error(SESSION_CHANGED_MESSAGE) : error;
    }
    this.#confirmed = reply;
    this.#settle(number);
    let shown = reply;
    for (const later of this.#pending.values()) {
      shown = { ...shown, ...later };
    }
    this.#queryClient.setQueryData<WalletPreferences>(this.#key, shown);
    return reply;
  }

  #settle(number: number): void {
    this.#pending.delete(number);
    this.#notify();
  }

  // A failed change leaves the cache: each member it set shows the confirmed
  // value again, unless a save still waiting sets that member too (the
  // waiting value is already the one on show). For the theme this undoes the
  // switch made when the save was asked; for other members, the copy laid
  // over an earlier reply.
  #undo(changes: WalletPreferences): void {
    const confirmed = this.#confirmed;
    if (confirmed === undefined) {
      return;
    }
    const waiting = Array.from(this.#pending.values());
    const names = (Object.keys(changes) as (keyof WalletPreferences)[]).filter(
      (name) => changes[name] !== undefined && !waiting.some((later) => later[name] !== undefined),
    );
    if (names.length > 0) {
      this.#patchCached((record) => withMembersOf(record, confirmed, names));
    }
  }

  // The changed members and always the preferred currency: the changed one,
  // else the last confirmed one; a wallet that never had one sends none.
  #body(changes: WalletPreferences): WalletPreferences {
    const preferredFiat = changes.preferredFiat ?? this.#confirmed?.preferredFiat;
    return preferredFiat === undefined ? { ...changes } : { ...changes, preferredFiat };
  }

  #cancelled(): boolean {
    return this.#disposed || this.#currentWalletId() !== this.#walletId;
  }

  // Leaves an emptied cache alone: after a sign-in change it belongs to nobody.
  #patchCached(update: (record: WalletPreferences) => WalletPreferences): void {
    this.#queryClient.setQueryData<WalletPreferences>(this.#key, (record) =>
      record === undefined ? undefined : update(record),
    );
  }

  #notify(): void {
    for (const listener of Array.from(this.#listeners)) {
      listener();
    }
  }
}
