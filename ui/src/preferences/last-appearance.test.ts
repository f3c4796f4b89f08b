import { describe, expect, it } from "vitest";

import { LAST_APPEARANCE_KEY, readLastAppearance, writeLastAppearance } from "./last-appearance";

function memoryStorage(initial?: string) {
  const values = new Map<string, string>(initial === undefined ? [] : [[LAST_APPEARANCE_KEY, initial]]);
  let writes = 0;
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => {
      writes++;
      values.set(key, value);
    },
    writes: () => writes,
  };
}

describe("the last appearance", () => {
  it.each([
    ["nothing stored", undefined, { locale: null, theme: null }],
    ["a full record", '{"locale":"de","theme":"light"}', { locale: "de", theme: "light" }],
    ["the system theme", '{"locale":"ar","theme":"system"}', { locale: "ar", theme: "system" }],
    ["an unknown locale and theme", '{"locale":"xx","theme":"blue"}', { locale: null, theme: null }],
    ["a text that is not JSON", "de/light", { locale: null, theme: null }],
    ["JSON that is not a record", '"de"', { locale: null, theme: null }],
  ] as const)("reads %s", (_case, stored, read) => {
    expect(readLastAppearance(memoryStorage(stored))).toEqual(read);
  });

  it("reads nothing where the page has no storage", () => {
    expect(readLastAppearance(null)).toEqual({ locale: null, theme: null });
  });

  it("keeps what it is given and writes only a change", () => {
    const storage = memoryStorage();
    writeLastAppearance(storage, { locale: "fa", theme: "light" });
    writeLastAppearance(storage, { locale: "fa", theme: "light" });
    expect(readLastAppearance(storage)).toEqual({ locale: "fa", theme: "light" });
    expect(storage.writes()).toBe(1);
    writeLastAppearance(storage, { locale: "de", theme: "light" });
    expect(readLastAppearance(storage)).toEqual({ locale: "de", theme: "light" });
  });

  it("survives a storage that refuses", () => {
    const refusing = {
      getItem: () => null,
      setItem: () => {
        throw new Error("quota");
      },
    };
    expect(() => writeLastAppearance(refusing, { locale: "de", theme: "dark" })).not.toThrow();
  });
});
