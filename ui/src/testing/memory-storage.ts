// Local storage kept in a map, one per test, with a switch that makes every
// access fail as a disabled storage does.
export interface MemoryStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  /** Every stored entry. */
  readonly entries: Map<string, string>;
  /** While set, every access throws. */
  failing: boolean;
}

export function memoryStorage(initial: Record<string, string> = {}): MemoryStorage {
  const entries = new Map(Object.entries(initial));
  const storage: MemoryStorage = {
    entries,
    failing: false,
    getItem(key) {
      guard();
      return entries.get(key) ?? null;
    },
    setItem(key, value) {
      guard();
      entries.set(key, value);
    },
    removeItem(key) {
      guard();
      entries.delete(key);
    },
  };
  function guard(): void {
    if (storage.failing) {
      throw new DOMException("storage disabled", "SecurityError");
    }
  }
  return storage;
}
