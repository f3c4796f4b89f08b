// The one home of the page's local storage. Reading `window.localStorage`
// can itself throw where the page may not use storage, and every read, write
// and removal can throw too (disabled storage, a full quota, private mode):
// modules never touch storage directly but go through `GuardedStorage`.

export type PageStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The page's local storage, or null where the page may not use it. */
export function pageStorage(): PageStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** What a module needs of a storage; a store that never removes may leave out `removeItem`. */
export type StorageLike = Pick<Storage, "getItem" | "setItem"> & Partial<Pick<Storage, "removeItem">>;

/** Where a `GuardedStorage` finds its storage: a storage, none, or a getter asked at each use. */
export type StorageSource = StorageLike | null | undefined | (() => StorageLike | null | undefined);

/**
 * Storage whose failures never escape: a failed or impossible read reads as
 * absent, and a write or removal answers whether it took effect, for the few
 * callers that must tell the user (an acceptance that was not saved).
 *
 *   const storage = new GuardedStorage(pageStorage);
 *   const stored = storage.read(KEY);
 *   if (!storage.write(KEY, value)) { ...show that it was not saved... }
 */
export class GuardedStorage {
  readonly #source: StorageSource;

  constructor(source: StorageSource) {
    this.#source = source;
  }

  #storage(): StorageLike | null {
    try {
      const storage = typeof this.#source === "function" ? this.#source() : this.#source;
      return storage ?? null;
    } catch {
      return null;
    }
  }

  /** The stored text, or null when absent or unreadable. */
  read(key: string): string | null {
    try {
      return this.#storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  /** Stores `value`; false when there is no storage or it refused. */
  write(key: string, value: string): boolean {
    const storage = this.#storage();
    if (storage === null) {
      return false;
    }
    try {
      storage.setItem(key, value);
      return true;
    } catch {
      return false;
    }
  }

  /** Removes `key`; false when there is no storage, it cannot remove, or it refused. */
  remove(key: string): boolean {
    const storage = this.#storage();
    if (storage?.removeItem === undefined) {
      return false;
    }
    try {
      storage.removeItem(key);
      return true;
    } catch {
      return false;
    }
  }
}

/** The page's local storage, guarded; looked up at each use. */
export const guardedPageStorage = new GuardedStorage(pageStorage);
