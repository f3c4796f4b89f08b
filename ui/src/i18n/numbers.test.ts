import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { ltrIsolate } from "./bidi";
import { SUPPORTED_LOCALES } from "./locales";
import {
  dateTimeFormat,
  formatBtc,
  formatBtcFigure,
  formatBtcNumber,
  formatCount,
  formatDateTime,
  formatPercent,
  formatSats,
  formatShare,
  numberFormat,
  withSatsUnit,
} from "./numbers";

const NON_WESTERN_DIGIT = /[\u0660-\u0669\u06f0-\u06f9\u0966-\u096f]/u;

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      return sources(path);
    }
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe("one digit style per locale", () => {
  it.each(SUPPORTED_LOCALES)("%s formats numbers, percentages and dates with Western digits", (locale) => {
    const texts = [
      formatCount(locale, 1234567),
      numberFormat(locale, { style: "currency", currency: "USD" }).format(97500),
      numberFormat(locale, { style: "percent", maximumFractionDigits: 1 }).format(0.125),
      dateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short", timeZone: "UTC" }).format(new Date("2026-03-14T09:26:00Z")),
    ];
    for (const text of texts) {
      expect(text).not.toMatch(NON_WESTERN_DIGIT);
      expect(text).toMatch(/\d/);
    }
  });

  it("no text of the interface writes its digits another way", () => {
    const root = join(__dirname, "..");
    const offenders = sources(root).filter((path) => NON_WESTERN_DIGIT.test(readFileSync(path, "utf8")));
    expect(offenders).toEqual([]);
  });
});

// What a reader sees: the text without its isolates.
const seen = (text: string) => text.replace(/[\u2066-\u2069]/gu, "");

describe("amounts, percentages and dates in the interface locale", () => {
  it.each([
    ["en-US", "0.00149436 BTC", "149,436 sats", "0.5%", "1.00%"],
    ["de", "0,00149436 BTC", "149.436 Sats", "0,5\u00a0%", "1,00\u00a0%"],
    ["fr", "0,00149436 BTC", "149\u202f436 sats", "0,5\u00a0%", "1,00\u00a0%"],
    ["tr", "0,00149436 BTC", "149.436 sat", "%0,5", "%1,00"],
    ["hi", "0.00149436 BTC", "1,49,436 sats", "0.5%", "1.00%"],
    ["zh-CN", "0.00149436 BTC", "149,436 聪", "0.5%", "1.00%"],
    ["fa", "0.00149436 BTC", "149,436 ساتوشی", "0.5%", "1.00%"],
    ["ar", "0.00149436 BTC", "149,436 ساتوشي", "0.5\u200e%\u200e", "1.00\u200e%\u200e"],
  ])("%s writes BTC, sats and percentages its own way", (locale, btc, sats, tier, receipt) => {
    expect(seen(formatBtc(locale, 149_436n))).toBe(btc);
    expect(seen(formatSats(locale, 149_436n))).toBe(sats);
    expect(seen(formatSats(locale, "149436"))).toBe(sats);
    expect(seen(formatPercent(locale, 0.5))).toBe(tier);
    expect(seen(formatPercent(locale, 1, { minimum: 2, maximum: 2 }))).toBe(receipt);
  });

  it.each([
    [0n, false, "0.00000000 BTC"],
    [1n, false, "0.00000001 BTC"],
    [-150_000_000n, false, "-1.50000000 BTC"],
    [1500n, true, "+0.00001500 BTC"],
    [-1500n, true, "-0.00001500 BTC"],
    [2_100_000_000_000_000n, false, "21000000.00000000 BTC"],
  ])("writes %s sats as BTC with 8 decimals, never grouped", (sats, signed, text) => {
    expect(formatBtc("en-US", sats, signed)).toBe(ltrIsolate(text));
  });

  it.each([
    [1, 4, "1.0000"],
    [0.12345678, 4, "0.12345678"],
    [12345.5, 4, "12345.5000"],
    [0.1, 8, "0.10000000"],
    [Number.NaN, 4, "0.0000"],
  ])("writes the service's BTC number %s with %s to 8 decimals", (btc, minimum, figure) => {
    expect(formatBtcNumber("en-US", btc, minimum)).toBe(ltrIsolate(`${figure} BTC`));
    expect(formatBtcNumber("de", btc, minimum)).toBe(ltrIsolate(`${figure.replace(".", ",")} BTC`));
  });

  it("leaves a BTC figure bare for fields and axes", () => {
    expect(formatBtcFigure("de", 123_456n)).toBe("0,00123456");
    expect(formatBtcFigure("de", 100_000n, 0)).toBe("0,001");
    expect(formatBtcFigure("en-US", 100_000_000n, 0)).toBe("1");
  });

  it("isolates amounts: a Latin unit reads left to right, an Arabic-script one right to left", () => {
    expect(formatBtc("ar", 5_100_000n)).toBe("\u20660.05100000 BTC\u2069");
    // First-strong isolates: the unit's own letters decide the run's direction.
    expect(formatSats("en-US", 500_000n)).toBe("\u2068500,000 sats\u2069");
    expect(formatSats("ar", 500_000n)).toBe("\u2068500,000 ساتوشي\u2069");
    expect(seen(withSatsUnit("de", "1.000 - 2.000"))).toBe("1.000 - 2.000 Sats");
    expect(seen(formatSats("en-US", "n/a"))).toBe("n/a sats");
  });

  it.each(["fa", "ar", "ja"])("dates %s by the Gregorian calendar", (locale) => {
    const text = formatDateTime(locale, new Date("2026-01-02T10:00:00Z"), { dateStyle: "medium", timeZone: "UTC" });
    expect(text).toContain("2026");
    expect(text).not.toMatch(NON_WESTERN_DIGIT);
  });
});

describe("formatShare", () => {
  // At most the decimals asked for, but a share above zero never reads 0 %.
  it.each([
    ["a share as asked", 12.345, "en-US", "12.3%"],
    ["a whole share", 100, "en-US", "100%"],
    ["nothing is 0", 0, "en-US", "0%"],
    ["a small share takes one more decimal", 0.04, "en-US", "0.04%"],
    ["a share that rounds up needs none", 0.05, "en-US", "0.1%"],
    ["a tiny share, to its first digit", 0.000123, "de", "0,0001\u00a0%"],
    ["one satoshi of the whole supply", 100 / 2_100_000_000_000_000, "en-US", "0.00000000000005%"],
  ])("%s", (_case, percent, locale, text) => {
    expect(seen(formatShare(locale, percent, 1))).toBe(text);
  });
});

describe("ltrIsolate", () => {
  it("wraps a figure in a left-to-right isolate and leaves nothing alone", () => {
    expect(ltrIsolate("US$97,500.00")).toBe("\u2066US$97,500.00\u2069");
    expect(ltrIsolate("")).toBe("");
  });
});
