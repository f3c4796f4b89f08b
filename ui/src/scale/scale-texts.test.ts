import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { SCALE_TEXTS, scaleTexts } from "./scale-texts";

const english = SCALE_TEXTS["en-US"];

describe("interface-scale texts", () => {
  it.each(SUPPORTED_LOCALES)("%s has all six, none blank", (locale) => {
    const texts = SCALE_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(texts, locale).toBeDefined();
    expect(Object.keys(texts ?? {})).toEqual(Object.keys(english));
    for (const text of Object.values(texts ?? {})) {
      expect(text.trim()).not.toBe("");
    }
  });

  it("are translated wherever the language is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      const texts = scaleTexts(locale);
      for (const key of Object.keys(english) as (keyof typeof english)[]) {
        expect(texts[key], `${locale}.${key}`).not.toBe(english[key]);
      }
    }
  });
});
