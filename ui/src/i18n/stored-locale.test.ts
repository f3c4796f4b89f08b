import { describe, expect, it } from "vitest";

import type { LocaleStorage } from "./stored-locale";
import { LOCALE_STORAGE_KEY, readStoredLocale, writeStoredLocale } from "./stored-locale";

function memory(initial?: string): LocaleStorage & { value: string | null } {
  return {
    value: initial ?? null,
    getItem(key) {
      return key === LOCALE_STORAGE_KEY ? this.value : null;
    },
    setItem(key, value) {
      if (key === LOCALE_STORAGE_KEY) {
        this.value = value;
      }
    },
  };
}

const refusing: LocaleStorage = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

describe("readStoredLocale", () => {
  it.each([
    ["a supported code", memory("pt-BR"), "pt-BR"],
    ["nothing stored", memory(), "en-US"],
    ["a code in the wrong case", memory("FR"), "en-US"],
    ["a language without its region", memory("pt"), "en-US"],
    ["no storage", null, "en-US"],
    ["a refusing storage", refusing, "en-US"],
  ])("reads %s", (_case, storage, expected) => {
    expect(readStoredLocale(storage)).toBe(expected);
  });
});

describe("writeStoredLocale", () => {
  it("stores the code and survives a refusing storage", () => {
    const storage = memory("xx");
    writeStoredLocale(storage, "ja");
    expect(storage.value).toBe("ja");
    expect(() => writeStoredLocale(refusing, "ja")).not.toThrow();
  });
});
