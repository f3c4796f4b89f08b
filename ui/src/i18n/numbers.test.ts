import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { ltrIsolate } from "./bidi";
import { SUPPORTED_LOCALES } from "./locales";
import { dateTimeFormat, formatCount, numberFormat } from "./numbers";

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

describe("ltrIsolate", () => {
  it("wraps a figure in a left-to-right isolate and leaves nothing alone", () => {
    expect(ltrIsolate("US$97,500.00")).toBe("\u2066US$97,500.00\u2069");
    expect(ltrIsolate("")).toBe("");
  });
});
