import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import type { RouteLabel, RouteShape } from "./route-label";
import { ROUTE_LABELS, routeLabel, routeLabelText, routeWords } from "./route-label";

describe("a route's label", () => {
  // Every direction and funding the views name, with the words they all show.
  it.each<[string, RouteShape, RouteLabel, string]>([
    ["a private credit funded from Bitcoin alone", { direction: "MAINNET_TO_PRIVATE", privateContributionSats: "0" }, "bitcoinToPrivate", "Bitcoin → Ombrevale Private"],
    ["a private credit without a contribution figure", { direction: "MAINNET_TO_PRIVATE" }, "bitcoinToPrivate", "Bitcoin → Ombrevale Private"],
    ["a private credit with an unreadable contribution", { direction: "MAINNET_TO_PRIVATE", privateContributionSats: "-5" }, "bitcoinToPrivate", "Bitcoin → Ombrevale Private"],
    ["a private credit also paid from the private balance", { direction: "MAINNET_TO_PRIVATE", privateContributionSats: "1500" }, "jointToPrivate", "Bitcoin + Ombrevale Private → Ombrevale Private"],
    ["a private credit with a contribution in satoshis", { direction: "MAINNET_TO_PRIVATE", privateContributionSats: 1n }, "jointToPrivate", "Bitcoin + Ombrevale Private → Ombrevale Private"],
    ["a Bitcoin payment from the private balance", { direction: "PRIVATE_TO_MAINNET", privateContributionSats: "50000" }, "privateToBitcoin", "Ombrevale Private → Bitcoin"],
    ["a Bitcoin payment from both balances", { direction: "MIXED_TO_MAINNET", privateContributionSats: "20000" }, "jointToBitcoin", "Ombrevale Private + Bitcoin → Bitcoin"],
    ["a Bitcoin payment from the wallet's own Bitcoin", { direction: "MAINNET_TO_MAINNET" }, "bitcoinToBitcoin", "Bitcoin → Bitcoin"],
    ["a private transfer", { direction: "PRIVATE_TO_PRIVATE" }, "privateToPrivate", "Ombrevale Private → Ombrevale Private"],
  ])("%s", (_name, shape, label, english) => {
    expect(routeLabel(shape)).toBe(label);
    expect(routeWords("en-US", shape)).toBe(english);
  });

  it("never says a Bitcoin-only funding also draws on the private balance, in any language", () => {
    for (const locale of SUPPORTED_LOCALES) {
      expect(routeWords(locale, { direction: "MAINNET_TO_PRIVATE", privateContributionSats: "0" })).not.toContain("+");
    }
  });

  it.each([
    ["ar", "Ombrevale Private + بيتكوين ← بيتكوين"],
    ["fa", "Ombrevale Private + بیت‌کوین ← بیت‌کوین"],
    ["ja", "Ombrevale Private + ビットコイン → ビットコイン"],
    ["fr", "Ombrevale Private + Bitcoin → Bitcoin"],
  ] as const)("in %s names Bitcoin in the language's letters and points the way the page reads", (locale, words) => {
    expect(routeLabelText(locale, "jointToBitcoin")).toBe(words);
  });

  it("gives each label its own words in every language", () => {
    for (const locale of SUPPORTED_LOCALES) {
      const words = ROUTE_LABELS.map((label) => routeLabelText(locale, label));
      expect(new Set(words).size, locale).toBe(ROUTE_LABELS.length);
    }
  });
});
