import { describe, expect, it } from "vitest";

import type { Locale } from "./locales";
import type { ScreenDictionary } from "./screen-dictionary";
import { screenEntry } from "./screen-dictionary";

const titles: ScreenDictionary<string> = {
  "en-US": "Updates",
  fr: "Mises à jour",
  "pt-BR": "Atualizações",
};

describe("screenEntry", () => {
  it.each([
    ["fr", false, "Mises à jour"],
    ["pt-BR", true, "Atualizações"],
    ["fr-CA", true, "Mises à jour"],
    ["fr-CA", false, "Updates"],
    ["zh-CN", true, "Updates"],
    ["de", true, "Updates"],
  ] as const)("gives %s (by language: %s) %s", (locale: Locale, byLanguage, expected) => {
    expect(screenEntry(titles, locale, { byLanguage })).toBe(expected);
  });
});
