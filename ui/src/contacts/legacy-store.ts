// The older browser-side contact store: an indexed database whose records are
// sealed with a non-extractable AES-GCM key. It is only ever read and emptied.

export const LEGACY_DATABASE = "ombrevale-local-contacts-v1";
export const LEGACY_STORE = "books";
export const MAX_LEGACY_CIPHERTEXT = 1_048_592;

/** A record as stored; every member is checked before use. */
export interface LegacyRecord {
  readonly revision: unknown;
  readonly key: unknown;
  readonly iv: unknown;
  readonly ciphertext: unknown;
}

/** What the migration needs of the store: read one record, delete it if unchanged. */
export interface LegacyStore {
  /** The record of a server wallet; undefined when the database, its store or the record is missing. */
  get(serverWalletId: string): Promise<LegacyRecord | undefined>;
  /**
   * In one read-write transaction: runs `allowed` (synchronously, so the
   * transaction stays active), re-reads the record and deletes it when
   * `unchanged` accepts it. A missing record is left alone.
   */
  deleteIfUnchanged(
    serverWalletId: string,
    allowed: () => boolean,
    unchanged: (record: LegacyRecord) => boolean,
  ): Promise<"deleted" | "missing" | "changed" | "refused">;
  close(): void;
}

export class LegacyUnavailableError extends Error {
  constructor() {
    super("unavailable");
    this.name = "LegacyUnavailableError";
  }
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new LegacyUnavailableError());
  });
}

/**
 * Opens the legacy database without ever creating it: an open that would
 * create it is aborted, and counts as "no database". Undefined then.
 */
export function openLegacyDatabase(factory: IDBFactory): Promise<IDBDatabase | undefined> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(LEGACY_DATABASE, 1);
    } catch {
      reject(new LegacyUnavailableError());
      return;
    }
    let absent = false;
    request.onupgradeneeded = (event) => {
      if (event.oldVersion === 0) {
        absent = true;
        request.transaction?.abort();
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      if (absent) {
        event.preventDefault();
        resolve(undefined);
      } else {
        reject(new LegacyUnavailableError());
      }
    };
    request.onblocked = () => reject(new LegacyUnavailableError());
  });
}

/** The legacy store over the page's indexed database. */
export async function openLegacyStore(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<LegacyStore> {
  if (factory === undefined) {
    throw new LegacyUnavailableError();
  }
  const db = await openLegacyDatabase(factory);
  const hasStore = db?.objectStoreNames.contains(LEGACY_STORE) ?? false;
  return {
    async get(serverWalletId) {
      if (db === undefined || !hasStore) {
        return undefined;
      }
      const value: unknown = await requestResult(db.transaction(LEGACY_STORE, "readonly").objectStore(LEGACY_STORE).get(serverWalletId));
      return typeof value === "object" && value !== null ? (value as LegacyRecord) : undefined;
    },
    deleteIfUnchanged(serverWalletId, allowed, unchanged) {
      if (db === undefined || !hasStore) {
        return Promise.resolve("missing");
      }
      return new Promise((resolve, reject) => {
        const transaction = db.transaction(LEGACY_STORE, "readwrite");
        let outcome: "deleted" | "missing" | "changed" | "refused" = "missing";
        transaction.oncomplete = () => resolve(outcome);
        transaction.onabort = () => (outcome === "changed" || outcome === "refused" ? resolve(outcome) : reject(new LegacyUnavailableError()));
        transaction.onerror = () => undefined;
        if (!allowed()) {
          outcome = "refused";
          transaction.abort();
          return;
        }
        const store = transaction.objectStore(LEGACY_STORE);
        const read = store.get(serverWalletId);
        read.onsuccess = () => {
          const value: unknown = read.result;
          if (typeof value !== "object" || value === null) {
            outcome = "missing";
            return;
          }
          if (!allowed() || !unchanged(value as LegacyRecord)) {
            outcome = allowed() ? "changed" : "refused";
            transaction.abort();
            return;
          }
          store.delete(serverWalletId);
          outcome = "deleted";
        };
      });
    },
    close() {
      db?.close();
    },
  };
}
