// One panel's view of a wallet's book: the book, whether an operation runs,
// and the last error. Answers of an operation overtaken by a later one, or
// arriving after dispose(), are dropped.
import type { Book } from "./book-format";
import type { BookService, LegacyConflict } from "./book-service";
import { errorCode } from "./book-service";
import type { Contact, ContactErrorCode } from "./contact-rules";
import { ContactError } from "./contact-rules";
import { ListenerSet } from "../shared/listener-set";

export interface BookSnapshot {
  readonly book: Book | undefined;
  readonly busy: boolean;
  readonly error: ContactErrorCode | undefined;
  readonly legacyConflict: LegacyConflict | undefined;
}

const EMPTY: BookSnapshot = { book: undefined, busy: false, error: undefined, legacyConflict: undefined };

export class BookState {
  #snapshot: BookSnapshot = EMPTY;
  #generation = 0;
  #disposed = false;
  readonly #listeners = new ListenerSet();

  constructor(
    private readonly service: Pick<BookService, "load" | "change" | "discardLegacyConflict">,
    readonly serverWalletId: string,
  ) {}

  snapshot = (): BookSnapshot => this.#snapshot;

  subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  #set(next: Partial<BookSnapshot>): void {
    if (this.#disposed) {
      return;
    }
    this.#snapshot = { ...this.#snapshot, ...next };
    this.#listeners.notify();
  }

  async #run<T>(work: () => Promise<T>, done: (value: T) => Partial<BookSnapshot>): Promise<boolean> {
    const mine = ++this.#generation;
    this.#set({ busy: true, error: undefined });
    try {
      const value = await work();
      if (mine === this.#generation) {
        this.#set({ ...done(value), busy: false });
        return true;
      }
    } catch (error) {
      if (mine === this.#generation) {
        this.#set({ busy: false, error: errorCode(error) });
      }
    }
    return false;
  }

  /** Loads (or reloads) the book; ignored while an operation runs, except the first load. */
  load(): Promise<boolean> {
    if (this.#snapshot.busy) {
      return Promise.resolve(false);
    }
    return this.#run(
      () => this.service.load(this.serverWalletId),
      (loaded) => ({ book: loaded.book, legacyConflict: loaded.legacyConflict }),
    );
  }

  /** Confirms that the named older contacts may be lost. */
  discardLegacy(): Promise<boolean> {
    if (this.#snapshot.busy) {
      return Promise.resolve(false);
    }
    return this.#run(
      () => this.service.discardLegacyConflict(this.serverWalletId),
      (loaded) => ({ book: loaded.book, legacyConflict: loaded.legacyConflict }),
    );
  }

  /**
   * Replaces the list with `produce(current contacts)`; runs only with a book
   * loaded and nothing busy. `allowed` is the access check made first.
   */
  change(produce: (contacts: readonly Contact[]) => Contact[], allowed: () => boolean): Promise<boolean> {
    const book = this.#snapshot.book;
    if (book === undefined || this.#snapshot.busy) {
      return Promise.resolve(false);
    }
    if (!allowed()) {
      this.#set({ error: "unavailable" });
      return Promise.resolve(false);
    }
    let list: Contact[];
    try {
      list = produce(book.contacts);
    } catch (error) {
      this.#set({ error: error instanceof ContactError ? error.code : "unavailable" });
      return Promise.resolve(false);
    }
    return this.#run(
      () => this.service.change(this.serverWalletId, book, list),
      (written) => ({ book: written }),
    );
  }

  dispose(): void {
    this.#disposed = true;
    this.#generation += 1;
    this.#listeners.clear();
  }
}
