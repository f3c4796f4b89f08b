import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { UPDATE_STATUS_TEXTS, UPDATE_TEXTS, updateStatusTexts, updateTexts } from "./update-texts";

function checkSet(set: Readonly<Record<string, string>> | undefined, keys: readonly string[]): void {
  expect(set).toBeDefined();
  expect(Object.keys(set ?? {})).toEqual(keys);
  for (const text of Object.values(set ?? {})) {
    expect(text.trim()).not.toBe("");
  }
}

describe("update texts", () => {
  const keys = Object.keys(UPDATE_TEXTS["en-US"]);
  const statusKeys = Object.keys(UPDATE_STATUS_TEXTS["en-US"]);

  it.each(SUPPORTED_LOCALES)("%s has every text", (locale) => {
    checkSet(UPDATE_TEXTS[locale] as Readonly<Record<string, string>> | undefined, keys);
    const status = UPDATE_STATUS_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    if (locale === "en-CA" || locale === "fr-CA") {
      // These two read their language's outcome texts.
      expect(status).toBeUndefined();
    } else {
      checkSet(status, statusKeys);
    }
  });

  it("give the Canadian locales their language's outcome texts", () => {
    expect(updateStatusTexts("fr-CA")).toBe(UPDATE_STATUS_TEXTS.fr);
    expect(updateStatusTexts("en-CA")).toBe(UPDATE_STATUS_TEXTS["en-US"]);
  });

  it("are translated wherever the language is not English", () => {
    const english = updateTexts("en-US");
    const englishStatus = updateStatusTexts("en-US");
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      expect(updateTexts(locale).description, locale).not.toBe(english.description);
      expect(updateTexts(locale).pending, locale).not.toBe(english.pending);
      expect(updateStatusTexts(locale).latest, locale).not.toBe(englishStatus.latest);
      expect(updateStatusTexts(locale).unableToCheck, locale).not.toBe(englishStatus.unableToCheck);
    }
  });
});
