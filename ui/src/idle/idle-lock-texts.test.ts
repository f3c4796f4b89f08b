import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { IDLE_LOCK_TEXTS, idleLockTexts } from "./idle-lock-texts";

describe("idle-lock texts", () => {
  it.each([
    ["fr-CA", "fr"],
    ["en-CA", "en-US"],
    ["en-US", "en-US"],
    ["ar", "ar"],
  ] as const)("%s reads the %s entry", (locale, entry) => {
    expect(idleLockTexts(locale)).toBe(IDLE_LOCK_TEXTS[entry]);
  });

  it("has its own complete texts for every locale but the two Canadian ones", () => {
    const own = SUPPORTED_LOCALES.filter((locale) => locale !== "en-CA" && locale !== "fr-CA");
    expect(Object.keys(IDLE_LOCK_TEXTS).sort()).toEqual([...own].sort());
    for (const locale of own) {
      const texts = idleLockTexts(locale);
      expect([texts.title, texts.body, texts.button].every((text) => text.trim() !== "")).toBe(true);
      if (locale !== "en-US") {
        expect(texts.body).not.toBe(IDLE_LOCK_TEXTS["en-US"].body);
      }
    }
  });
});
