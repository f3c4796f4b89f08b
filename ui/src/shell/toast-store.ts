// The toasts on screen: one at a time, a new one replacing the shown one. A
// dismissed toast closes at once and leaves the list much later, so its
// closing animation is never cut short.
import { ListenerSet } from "../shared/listener-set";
import type { TimeoutTimers, TimerHandle } from "../shared/timers";
import { pageTimers } from "../shared/timers";

export const TOAST_REMOVE_DELAY_MS = 1_000_000;

export interface ToastContent {
  readonly title: string;
  readonly description: string;
}

export interface ToastRecord extends ToastContent {
  readonly id: number;
  readonly open: boolean;
}

export class ToastStore {
  readonly #timers: TimeoutTimers;
  readonly #listeners = new ListenerSet();
  readonly #removals = new Map<number, TimerHandle>();
  #toasts: readonly ToastRecord[] = [];
  #nextId = 1;

  constructor(timers: TimeoutTimers = pageTimers) {
    this.#timers = timers;
  }

  readonly snapshot = (): readonly ToastRecord[] => this.#toasts;

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  show(content: ToastContent): number {
    const id = this.#nextId++;
    for (const previous of this.#toasts) {
      this.#cancelRemoval(previous.id);
    }
    this.#set([{ id, title: content.title, description: content.description, open: true }]);
    return id;
  }

  dismiss(id: number): void {
    if (!this.#toasts.some((toast) => toast.id === id && toast.open)) {
      return;
    }
    this.#set(this.#toasts.map((toast) => (toast.id === id ? { ...toast, open: false } : toast)));
    this.#removals.set(
      id,
      this.#timers.setTimeout(() => this.#remove(id), TOAST_REMOVE_DELAY_MS),
    );
  }

  /** Stops every pending removal. */
  dispose(): void {
    for (const id of [...this.#removals.keys()]) {
      this.#cancelRemoval(id);
    }
  }

  #remove(id: number): void {
    this.#removals.delete(id);
    this.#set(this.#toasts.filter((toast) => toast.id !== id));
  }

  #cancelRemoval(id: number): void {
    const handle = this.#removals.get(id);
    if (handle !== undefined) {
      this.#timers.clearTimeout(handle);
      this.#removals.delete(id);
    }
  }

  #set(toasts: readonly ToastRecord[]): void {
    this.#toasts = toasts;
    this.#listeners.notify();
  }
}
