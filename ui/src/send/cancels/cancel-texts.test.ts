// The texts of holds being released and routes called off, in every locale.
import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { CANCEL_TEXTS, cancelText } from "./cancel-texts";

describe("the cancel texts", () => {
  const english = CANCEL_TEXTS["en-US"];

  it.each(SUPPORTED_LOCALES)("%s has every text, none blank, with the English placeholders", (locale) => {
    const texts = CANCEL_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(Object.keys(texts ?? {})).toEqual(Object.keys(english));
    for (const [key, text] of Object.entries(texts ?? {})) {
      expect(text.trim(), key).not.toBe("");
      expect(text.match(/\{\w+\}/g), key).toEqual(english[key as keyof typeof english].match(/\{\w+\}/g));
    }
  });

  it("are translated wherever the language is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      for (const key of Object.keys(english) as (keyof typeof english)[]) {
        expect(cancelText(locale, key), `${locale}.${key}`).not.toBe(english[key]);
      }
    }
  });

  it("puts the amount in", () => {
    expect(cancelText("en-US", "routeCancelled", { amount: "550 sats" })).toBe(
      "The original payment was called off. 550 sats went back to your Ombrevale Private balance.",
    );
  });
});
