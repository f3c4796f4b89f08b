import { describe, expect, it } from "vitest";

import type { ScaleStorage } from "./interface-scale";
import { createScaleApplier, readStoredScale, SCALE_STORAGE_KEY } from "./interface-scale";

function memoryStorage(initial?: string, refuseWrites = false): ScaleStorage & { value?: string } {
  const storage = {
    value: initial,
    getItem: (key: string) => (key === SCALE_STORAGE_KEY ? (storage.value ?? null) : null),
    setItem: (_key: string, value: string) => {
      if (refuseWrites) {
        throw new Error("quota");
      }
      storage.value = value;
    },
  };
  return storage;
}

describe("readStoredScale", () => {
  it.each([
    [undefined, 100],
    ["125", 125],
    ["75", 75],
    ["095", 95],
    ["130", 100],
    ["7", 100],
    ["abc", 100],
    ["102", 100],
    ["1e2", 100],
    [" 90", 100],
  ])("reads %o as %i", (stored, expected) => {
    expect(readStoredScale(memoryStorage(stored))).toBe(expected);
  });

  it("reads the default when storage cannot be read", () => {
    const refusing = { getItem: () => { throw new Error("denied"); }, setItem: () => undefined };
    expect(readStoredScale(refusing)).toBe(100);
    expect(readStoredScale(null)).toBe(100);
  });
});

describe("createScaleApplier", () => {
  it("applies in the order asked, one at a time, and stores what was applied", async () => {
    const storage = memoryStorage();
    const sent: number[] = [];
    let running = 0;
    const applier = createScaleApplier({
      storage,
      setScale: async (percent) => {
        running += 1;
        expect(running).toBe(1);
        await new Promise((resolve) => setTimeout(resolve, percent === 110 ? 5 : 0));
        sent.push(percent);
        running -= 1;
      },
    });
    const answers = await Promise.all([applier.apply(110), applier.apply(120), applier.apply(103)]);
    expect(sent).toEqual([110, 120, 100]);
    expect(answers.map((answer) => answer.value)).toEqual([110, 120, 100]);
    expect(storage.value).toBe("100");
  });

  it("changes nothing when the program refuses, and answers not saved when storage refuses", async () => {
    const refused = createScaleApplier({ storage: memoryStorage(), setScale: () => Promise.reject(new Error("no window")) });
    expect(await refused.apply(90)).toEqual({ value: 100, saved: false, applied: false });
    expect(refused.current()).toBe(100);

    const unsaved = createScaleApplier({ storage: memoryStorage(undefined, true), setScale: () => Promise.resolve() });
    expect(await unsaved.apply(90)).toEqual({ value: 90, saved: false, applied: true });
    expect(unsaved.current()).toBe(90);
  });
});
