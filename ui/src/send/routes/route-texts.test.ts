import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import { placeholderNames } from "../../i18n/placeholders";
import { ROUTE_TEXTS, routeText } from "./route-texts";
import { ROUTE_TEXTS_EN } from "./route-texts-en";

// Names and figures that read the same in every language.
const SAME_EVERYWHERE = new Set(["routeMixedToPrivate", "routeMixedToMainnet", "routePrivateToMainnet"]);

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
    expect(routeText("en-US", "amountsLine", { amount: "500 sats", total: "590 sats" })).toBe(
      "Recipient receives 500 sats; total authorized debit up to 590 sats.",
    );
  });
});

describe("funding sentence", () => {
  it("joins the split and its tail", async () => {
    const { fundingSentence } = await import("./funding-sentence");
    const sentence = fundingSentence("en-US", {
      kind: "split",
      privateSats: 300n,
      mainnetSats: 250n,
      fundingFeeMaxSats: 40n,
      privateFundedSats: 300n,
      mainnetFundedSats: 200n,
      payoutFeeSats: 30n,
    });
    expect(sentence.replace(/[\u2066-\u2069]/gu, "")).toBe(
      "Uses 300 sats from Ombrevale Private and 250 sats from confirmed Mainnet, plus a Mainnet funding fee up to 40 sats. Of the recipient amount, 300 sats are Private-funded and 200 sats are Mainnet-funded. The service fee applies only to the Private-funded recipient amount. The recipient transaction's network fee is 30 sats.",
    );
    // Each amount is one isolated unit, so that right to left it keeps its order.
    expect(sentence).toContain(`from Ombrevale Private and ${formatSats("en-US", 250n)} from`);
    expect(fundingSentence("en-US", { kind: "none" })).toBe("");
  });

  it("writes the split in the locale's words for sats", async () => {
    const { fundingSentence } = await import("./funding-sentence");
    const split = { kind: "split", privateSats: 300_000n, mainnetSats: 250n, fundingFeeMaxSats: 40n, privateFundedSats: 300n, mainnetFundedSats: 200n, payoutFeeSats: undefined } as const;
    expect(fundingSentence("de", split)).toContain(formatSats("de", 300_000n));
    expect(fundingSentence("ar", split)).toContain(formatSats("ar", 300_000n));
    expect(fundingSentence("ar", split)).not.toMatch(/\bsats\b/u);
  });
});
