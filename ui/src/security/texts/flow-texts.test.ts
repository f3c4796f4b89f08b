import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { english } from "./english";
import { FLOW_TEXTS } from "./index";

// Names, codes and words that stay as they are in every language.
const SAME_EVERYWHERE = new Set(["contacts", "important"]);

describe("flow texts", () => {
  it.each(SUPPORTED_LOCALES)("%s has every key, none blank", (locale) => {
    const texts = FLOW_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(texts, locale).toBeDefined();
    expect(Object.keys(texts ?? {}).sort()).toEqual(Object.keys(english).sort());
    for (const text of Object.values(texts ?? {})) {
      expect(text.trim()).not.toBe("");
    }
  });

  it("are translated wherever the language is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      const texts = FLOW_TEXTS[locale] as Readonly<Record<string, string>>;
      for (const [key, text] of Object.entries(english)) {
        if (!SAME_EVERYWHERE.has(key)) {
          expect(texts[key], `${locale}.${key}`).not.toBe(text);
        }
      }
    }
  });

  it("keep the account name the authenticator app shows", () => {
    for (const locale of SUPPORTED_LOCALES) {
      expect(FLOW_TEXTS[locale]?.step2Text, locale).toContain("Ombrevale:customer");
    }
  });
});
