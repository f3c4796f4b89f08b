// Every read and change of a contact book, one after another in a single
// queue, each native call fenced by the access check and a fresh read of the
// wallet's scope. Once per wallet the older browser-side book is moved into
// the native one and deleted.
import type { PublicWalletInfo } from "../native/native-wallet";
import type { Book } from "./book-format";
import { contactsJson, readBook, readContactList } from "./book-format";
import type { Contact, ContactErrorCode } from "./contact-rules";
import { comparableName, ContactError, MAX_CONTACTS } from "./contact-rules";
import { isSameRecord, openLegacyRecord } from "./legacy-decrypt";
import type { OpenedLegacyRecord } from "./legacy-decrypt";
import type { LegacyStore } from "./legacy-store";

export interface BookScope {
  readonly local: string;
  readonly server: string;
  readonly device: string;
}

export interface BookDependencies {
  inShell(): boolean;
  /** The server wallet id of the signed-in session with its second factor complete, or null. */
  sessionWalletId(): string | null;
  publicInfo(): Promise<PublicWalletInfo>;
  readContacts(local: string, server: string, device: string): Promise<string>;
  writeContacts(local: string, server: string, device: string, expected: string | null, contacts: string): Promise<string>;
  openLegacy(): Promise<LegacyStore>;
  subtle(): SubtleCrypto | undefined;
  newId(): string;
}

/** Contacts of the older store that cannot join the native book without losing something. */
export interface LegacyConflict {
  readonly lost: readonly Contact[];
}

export interface LoadedBook {
  readonly book: Book;
  /** Set while an older book waits for the user to confirm what would be lost. */
  readonly legacyConflict?: LegacyConflict;
}

export function errorCode(error: unknown): ContactErrorCode {
  return error instanceof ContactError ? error.code : "unavailable";
}

function nativeFailure(error: unknown): ContactError {
  return new ContactError(error === "conflict" || error === "invalid" ? error : "unavailable");
}

function sameContact(a: Contact, b: Contact): boolean {
  return a.privateAddress === b.privateAddress && a.bitcoinAddress === b.bitcoinAddress && a.network === b.network;
}

/**
 * The native list with the older contacts added by the add rules: a contact
 * already there (same name and addresses) is kept once; one whose name is
 * taken by different addresses, or that would pass the limit, is lost.
 */
export function mergeLegacy(
  native: readonly Contact[],
  legacy: readonly Contact[],
  newId: () => string,
): { list: Contact[]; lost: Contact[] } {
  const list = [...native];
  const lost: Contact[] = [];
  for (const contact of legacy) {
    const existing = list.find((c) => comparableName(c.name) === comparableName(contact.name));
    if (existing !== undefined) {
      if (!sameContact(existing, contact)) {
        lost.push(contact);
      }
    } else if (list.length >= MAX_CONTACTS) {
      lost.push(contact);
    } else {
      const idTaken = list.some((c) => c.id.toLowerCase() === contact.id.toLowerCase());
      list.push(idTaken ? { ...contact, id: newId() } : contact);
    }
  }
  return { list, lost };
}

export class BookService {
  #tail: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: BookDependencies) {}

  /** Runs `task` after every earlier operation; a failure does not stop the queue. */
  #enqueue<T>(task: () => Promise<T>): Promise<T> {
    const run = this.#tail.then(task);
    this.#tail = run.catch(() => undefined);
    return run.catch((error: unknown) => {
      throw new ContactError(errorCode(error));
    });
  }

  /** Synchronous, so it can run inside a database transaction. */
  allowed(serverWalletId: string): boolean {
    return this.deps.inShell() && this.deps.sessionWalletId() === serverWalletId;
  }

  #checkAccess(serverWalletId: string): void {
    if (!this.allowed(serverWalletId)) {
      throw new ContactError("unavailable");
    }
  }

  async #scope(serverWalletId: string): Promise<BookScope> {
    this.#checkAccess(serverWalletId);
    let info: PublicWalletInfo;
    try {
      info = await this.deps.publicInfo();
    } catch {
      throw new ContactError("unavailable");
    }
    if (info.wallet_kind !== "full" || info.capabilities?.can_bind_server !== true) {
      throw new ContactError("unavailable");
    }
    return { local: info.wallet_id, server: serverWalletId, device: info.device_public_key };
  }

  async #fenced<T>(scope: BookScope, call: () => Promise<T>): Promise<T> {
    await this.#sameScope(scope);
    let result: T;
    try {
      result = await call();
    } catch (error) {
      throw nativeFailure(error);
    }
    await this.#sameScope(scope);
    return result;
  }

  async #sameScope(scope: BookScope): Promise<void> {
    const now = await this.#scope(scope.server);
    if (now.local !== scope.local || now.device !== scope.device) {
      throw new ContactError("unavailable");
    }
  }

  #read(scope: BookScope): Promise<Book> {
    return this.#fenced(scope, () => this.deps.readContacts(scope.local, scope.server, scope.device)).then(readBook);
  }

  #write(scope: BookScope, expected: string | null, list: readonly Contact[]): Promise<Book> {
    const text = contactsJson(list);
    return this.#fenced(scope, () => this.deps.writeContacts(scope.local, scope.server, scope.device, expected, text)).then(
      readBook,
    );
  }

  async #migrateAndRead(scope: BookScope, discardConflicting: boolean): Promise<LoadedBook> {
    const first = await this.#read(scope);
    let store: LegacyStore;
    try {
      store = await this.deps.openLegacy();
    } catch {
      throw new ContactError("unavailable");
    }
    try {
      const record = await store.get(scope.server).catch(() => {
        throw new ContactError("unavailable");
      });
      if (record === undefined) {
        return { book: first };
      }
      this.#checkAccess(scope.server);
      const opened = await openLegacyRecord(record, scope.server, this.deps.subtle());
      this.#checkAccess(scope.server);

      let expected: readonly Contact[] = first.contacts;
      let revision = first.revision;
      if (first.revision === null) {
        expected = opened.contacts;
        revision = (await this.#write(scope, null, opened.contacts)).revision;
      } else {
        const { list, lost } = mergeLegacy(first.contacts, opened.contacts, () => this.deps.newId());
        if (lost.length > 0 && !discardConflicting) {
          // The older book stays until the user confirms what would be lost.
          return { book: first, legacyConflict: { lost } };
        }
        if (list.length !== first.contacts.length) {
          expected = list;
          revision = (await this.#write(scope, first.revision, list)).revision;
        }
      }

      const second = await this.#read(scope);
      if (second.revision === null || second.revision !== revision || contactsJson(second.contacts) !== contactsJson(expected)) {
        throw new ContactError("conflict");
      }
      await this.#deleteLegacy(store, scope, opened);
      return { book: second };
    } finally {
      store.close();
    }
  }

  async #deleteLegacy(store: LegacyStore, scope: BookScope, opened: OpenedLegacyRecord): Promise<void> {
    this.#checkAccess(scope.server);
    const outcome = await store
      .deleteIfUnchanged(scope.server, () => this.allowed(scope.server), (record) => isSameRecord(opened, record))
      .catch(() => {
        throw new ContactError("unavailable");
      });
    if (outcome === "changed") {
      throw new ContactError("conflict");
    }
    if (outcome === "refused") {
      throw new ContactError("unavailable");
    }
    this.#checkAccess(scope.server);
  }

  /** The wallet's book, after moving any older book into it. */
  load(serverWalletId: string): Promise<LoadedBook> {
    return this.#enqueue(async () => {
      const scope = await this.#scope(serverWalletId);
      const loaded = await this.#migrateAndRead(scope, false);
      this.#checkAccess(serverWalletId);
      return loaded;
    });
  }

  /** After the user confirmed: merges what can be merged and deletes the older book. */
  discardLegacyConflict(serverWalletId: string): Promise<LoadedBook> {
    return this.#enqueue(async () => {
      const scope = await this.#scope(serverWalletId);
      const loaded = await this.#migrateAndRead(scope, true);
      this.#checkAccess(serverWalletId);
      return loaded;
    });
  }

  /** Replaces the book's list, when the book is still at `current`'s revision. */
  change(serverWalletId: string, current: Book, list: readonly Contact[]): Promise<Book> {
    return this.#enqueue(async () => {
      const scope = await this.#scope(serverWalletId);
      const loaded = await this.#migrateAndRead(scope, false);
      if (loaded.book.revision !== current.revision) {
        throw new ContactError("conflict");
      }
      try {
        readContactList(JSON.parse(contactsJson(list)));
      } catch {
        throw new ContactError("invalid");
      }
      const written = await this.#write(scope, current.revision, list);
      if (written.revision === null || contactsJson(written.contacts) !== contactsJson(list)) {
        throw new ContactError("unavailable");
      }
      return written;
    });
  }
}
