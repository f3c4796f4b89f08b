/** The part of local storage the session module uses. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/**
 * Local storage whose failures (storage disabled, quota, private mode) are
 * ignored: the hold marker and the audit queue are best effort, and a read
 * that fails is read as absent.
 */
export class SafeStorage {
  constructor(private readonly storage: () => KeyValueStorage | null | undefined) {}

  read(key: string): string | null {
    try {
      return this.storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  write(key: string, value: string): void {
    try {
      this.storage()?.setItem(key, value);
    } catch {
      // Best effort; see the class comment.
    }
  }

  remove(key: string): void {
    try {
      this.storage()?.removeItem(key);
    } catch {
      // Best effort; see the class comment.
    }
  }
}
