import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { placeholderNames } from "../../i18n/placeholders";
import { amountMessageText, FORM_TEXTS, formText, sendFormTexts } from "./form-texts";
import { FORM_TEXTS_EN } from "./form-texts-en";

describe("the send form's feedback texts", () => {
  it.each(SUPPORTED_LOCALES)("%s has every key, translated, with the English placeholders", (locale) => {
    const table = FORM_TEXTS[locale] as Record<string, string> | undefined;
    expect(table, locale).toBeDefined();
    expect(Object.keys(table ?? {}).sort()).toEqual(Object.keys(FORM_TEXTS_EN).sort());
    for (const [key, english] of Object.entries(FORM_TEXTS_EN)) {
      const text = table?.[key] ?? "";
      expect(text.trim(), `${locale}.${key}`).not.toBe("");
      expect(placeholderNames(text), `${locale}.${key}`).toEqual(placeholderNames(english));
      if (!locale.startsWith("en")) {
        expect(text, `${locale}.${key}`).not.toBe(english);
      }
    }
  });

  it("gives the schema its texts in the user's language", () => {
    expect(sendFormTexts("en-US").amountTooLarge).toBe("Amount exceeds Bitcoin's maximum supply");
    expect(sendFormTexts("de").recipientRequired).toBe("Die Empfängeradresse ist erforderlich");
    expect(formText("en-US", "otherNetwork", { network: "Signet", configured: "Regtest" })).toBe(
      "This address belongs to Signet. This wallet sends on Regtest.",
    );
  });

  it("writes an amount field's message with the figures it names", () => {
    expect(amountMessageText({ key: "satsDigits" }, "de")).toBe("Schreiben Sie Sats als ganze Zahl ohne Trennzeichen, zum Beispiel 2500.");
    expect(amountMessageText({ key: "btcNotation" }, "de")).toContain("2500 oder 0,001.");
    expect(amountMessageText({ key: "aboveBalance", sats: 150_000n }, "en-US")).toContain("0.00150000");
    expect(amountMessageText({ key: "amountControls" }, "en-US")).toBe(
      "The amount contains hidden characters that can reorder its digits. Type the amount again.",
    );
  });
});
