import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import { placeholderNames } from "../../i18n/placeholders";
import { ROUTE_TEXTS, routeText } from "./route-texts";
import { ROUTE_TEXTS_EN } from "./route-texts-en";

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
      .filter(([key, english]) => table[key] === english)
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
    }, "Mainnet");
    expect(sentence.replace(/[\u2066-\u2069]/gu, "")).toBe(
      "Uses 300 sats from Ombrevale Private and 250 sats from confirmed Mainnet, plus a Mainnet funding fee up to 40 sats. Of the recipient amount, 300 sats are Private-funded and 200 sats are Mainnet-funded. The service fee applies only to the Private-funded recipient amount. The recipient transaction's network fee is 30 sats.",
    );
    // Each amount is one isolated unit, so that right to left it keeps its order.
    expect(sentence).toContain(`from Ombrevale Private and ${formatSats("en-US", 250n)} from`);
    expect(fundingSentence("en-US", { kind: "none" }, "Mainnet")).toBe("");
  });

  it.each([
    ["en-US", "Regtest", "The recipient amount is funded from Regtest. The Private service fee is zero. The Bitcoin funding network fee is shown below."],
    ["de", "Signet", "Der Betrag für den Empfänger wird aus Signet finanziert. Die Private-Servicegebühr ist null. Die Netzwerkgebühr der Bitcoin-Finanzierung steht unten."],
    ["tr", "Regtest", "Alıcı tutarı Regtest'ten fonlanır. Private hizmet ücreti sıfırdır. Bitcoin fonlama ağ ücreti aşağıda gösterilir."],
  ] as const)("names the network a route funds from (%s, %s)", async (locale, network, sentence) => {
    const { fundingSentence } = await import("./funding-sentence");
    expect(fundingSentence(locale, { kind: "mainnetOnly" }, network)).toBe(sentence);
  });

  it("names the network in every locale's funding texts, never Mainnet by itself", () => {
    for (const locale of SUPPORTED_LOCALES) {
      for (const key of ["splitMainnetOnly", "splitUses", "rowMainnetContribution"] as const) {
        const text = routeText(locale, key, { network: "Regtest" });
        expect(text, `${locale} ${key}`).toContain("Regtest");
        expect(text, `${locale} ${key}`).not.toContain("Mainnet");
      }
    }
  });

  it("writes the split in the locale's words for sats", async () => {
    const { fundingSentence } = await import("./funding-sentence");
    const split = { kind: "split", privateSats: 300_000n, mainnetSats: 250n, fundingFeeMaxSats: 40n, privateFundedSats: 300n, mainnetFundedSats: 200n, payoutFeeSats: undefined } as const;
    expect(fundingSentence("de", split, "Signet")).toContain(formatSats("de", 300_000n));
    expect(fundingSentence("ar", split, "Regtest")).toContain(formatSats("ar", 300_000n));
    expect(fundingSentence("ar", split, "Regtest")).not.toMatch(/\bsats\b/u);
  });

  it.each(SUPPORTED_LOCALES)("%s names the network beside the formatted amounts, every placeholder filled", async (locale) => {
    const { fundingSentence } = await import("./funding-sentence");
    const split = { kind: "split", privateSats: 300_000n, mainnetSats: 250n, fundingFeeMaxSats: 40n, privateFundedSats: 300n, mainnetFundedSats: 200n, payoutFeeSats: 30n } as const;
    const sentence = fundingSentence(locale, split, "Signet");
    expect(sentence).toContain("Signet");
    expect(sentence).not.toContain("Mainnet");
    expect(sentence).not.toMatch(/[{}]/u);
    for (const sats of [300_000n, 250n, 40n, 300n, 200n, 30n]) {
      expect(sentence).toContain(formatSats(locale, sats));
    }
  });
});
