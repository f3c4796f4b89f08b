import { describe, expect, it } from "vitest";

import { memoryStorage } from "../testing/memory-storage";
import type { StorageLike } from "./page-storage";
import { GuardedStorage } from "./page-storage";

const refusing: StorageLike = {
  getItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
  setItem: () => {
    throw new DOMException("full", "QuotaExceededError");
  },
  removeItem: () => {
    throw new DOMException("denied", "SecurityError");
  },
};

describe("GuardedStorage", () => {
  it("reads, writes and removes through a working storage", () => {
    const memory = memoryStorage();
    const storage = new GuardedStorage(memory);
    expect(storage.read("k")).toBeNull();
    expect(storage.write("k", "v")).toBe(true);
    expect(storage.read("k")).toBe("v");
    expect(storage.remove("k")).toBe(true);
    expect(storage.read("k")).toBeNull();
  });

  it.each<[string, ConstructorParameters<typeof GuardedStorage>[0]]>([
    ["no storage", null],
    ["a storage that refuses everything", refusing],
    [
      "a getter that throws",
      () => {
        throw new DOMException("denied", "SecurityError");
      },
    ],
    ["a store that cannot remove", { getItem: () => null, setItem: () => { throw new Error("full"); } }],
  ])("with %s reads absent and reports writes as not done", (_name, source) => {
    const storage = new GuardedStorage(source);
    expect(storage.read("k")).toBeNull();
    expect(storage.write("k", "v")).toBe(false);
    expect(storage.remove("k")).toBe(false);
  });

  it("asks a getter at each use, so a storage that appears later is used", () => {
    let current: StorageLike | null = null;
    const storage = new GuardedStorage(() => current);
    expect(storage.write("k", "v")).toBe(false);
    current = memoryStorage();
    expect(storage.write("k", "v")).toBe(true);
    expect(storage.read("k")).toBe("v");
  });
});
