import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { placeholderNames } from "../../i18n/placeholders";
import { ROUTE_TEXTS, routeText } from "./route-texts";
import { ROUTE_TEXTS_EN } from "./route-texts-en";

// Names and figures that read the same in every language.
const SAME_EVERYWHERE = new Set(["routeMixedToPrivate", "routeMixedToMainnet", "routePrivateToMainnet", "satsAmount"]);

describe("route texts", () => {
  it.each(SUPPORTED_LOCALES)("%s has every key with the English placeholders", (locale) => {
    const table = ROUTE_TEXTS[locale];
    expect(table, locale).toBeDefined();
    expect(Object.keys(table ?? {}).sort()).toEqual(Object.keys(ROUTE_TEXTS_EN).sort());
    for (const [key, english] of Object.entries(ROUTE_TEXTS_EN)) {
      const text = (table as Record<string, string>)[key] ?? "";
      expect(text.trim(), `${locale}.${key}`).not.toBe("");
      expect(placeholderNames(text), `${locale}.${key}`).toEqual(placeholderNames(english));
    }
  });

  it.each(SUPPORTED_LOCALES.filter((locale) => !locale.startsWith("en")))("%s is translated", (locale) => {
    const table = ROUTE_TEXTS[locale] as Record<string, string>;
    const untranslated = Object.entries(ROUTE_TEXTS_EN)
      .filter(([key, english]) => !SAME_EVERYWHERE.has(key) && table[key] === english)
      .map(([key]) => key);
    expect(untranslated.filter((key) => key !== "statusLine" && key !== "done")).toEqual([]);
  });

  it("fills placeholders", () => {
    expect(routeText("en-US", "amountsLine", { amount: "500", total: "590" })).toBe(
      "Recipient receives 500 sats; total authorized debit up to 590 sats.",
    );
  });
});
