import { describe, expect, it } from "vitest";

import type { Locale } from "../i18n";
import { SUPPORTED_LOCALES } from "../i18n";
import type { ShellTexts } from "./shell-texts";
import { SHELL_TEXTS } from "./shell-texts";

/** Texts whose word is the same in English, so a copy of the English is right there. */
const SAME_AS_ENGLISH: Partial<Record<Locale, readonly (keyof ShellTexts)[]>> = {
  fr: ["notification"],
  "fr-CA": ["notification"],
};

describe("the frame's own texts", () => {
  it.each(SUPPORTED_LOCALES.filter((locale) => !locale.startsWith("en")))("%s says every one in its own words", (locale) => {
    const texts = SHELL_TEXTS[locale];
    for (const key of Object.keys(texts) as (keyof typeof texts)[]) {
      expect(texts[key].trim(), key).not.toBe("");
      if (!(SAME_AS_ENGLISH[locale] ?? []).includes(key)) {
        expect(texts[key], key).not.toBe(SHELL_TEXTS["en-US"][key]);
      }
    }
  });

  it.each(SUPPORTED_LOCALES)("%s names the notifications region with the key that reaches it", (locale) => {
    // The toast library puts the key's name where "{hotkey}" stands.
    expect(SHELL_TEXTS[locale].notificationsRegion.match(/\{hotkey\}/g)).toHaveLength(1);
  });
});
