// The one listener set: what a service, store or machine uses to tell its
// subscribers of a change.

/**
 * Listeners called in the order they were added. Each `add` makes its own
 * entry, so the same function added twice is called twice and each remover
 * removes only its own entry. A listener that throws does not keep the others
 * from hearing, nor the notifier from going on: it is reported on the console
 * by its name only (its message may quote a reply).
 *
 *   readonly #listeners = new ListenerSet<[DesktopSession | null]>();
 *   subscribe = (listener) => this.#listeners.add(listener);
 *   this.#listeners.notify(session);
 */
export class ListenerSet<Args extends readonly unknown[] = []> {
  readonly #entries = new Set<(...args: Args) => void>();

  /** Adds `listener`; returns its remover (calling it again does nothing). */
  add(listener: (...args: Args) => void): () => void {
    const entry = (...args: Args): void => listener(...args);
    this.#entries.add(entry);
    return () => {
      this.#entries.delete(entry);
    };
  }

  /** Calls every listener present when the call starts. */
  notify(...args: Args): void {
    for (const entry of [...this.#entries]) {
      try {
        entry(...args);
      } catch (error: unknown) {
        console.error("A change listener failed:", error instanceof Error ? error.name : typeof error);
      }
    }
  }

  /** Removes every listener (a `dispose()` step). */
  clear(): void {
    this.#entries.clear();
  }

  get size(): number {
    return this.#entries.size;
  }
}
