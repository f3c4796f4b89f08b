import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { placeholderNames } from "../i18n/placeholders";
import { ACTIVITY_TEXTS, activityText } from "./activity-texts";
import { englishActivity } from "./activity-texts-en";

// The payments panel's texts: each language has its own words for every one.
const PANEL_KEYS = [
  "progressTitle",
  "progressDescription",
  "progressFailed",
  "outstanding",
  "originalPayment",
  "paymentReference",
  "awaitingSettlement",
  "reviewAndContinue",
  "viewPayment",
  "progressShowing",
  "progressPrevious",
  "progressNext",
  "progressFooter",
  "refreshStatus",
  "statusUnavailable",
  "walletFrozen",
  "paymentNotFound",
] as const;

describe("activity texts", () => {
  it.each(SUPPORTED_LOCALES)("%s has every key with the English placeholders", (locale) => {
    const table = ACTIVITY_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(Object.keys(table ?? {}).sort()).toEqual(Object.keys(englishActivity).sort());
    for (const [key, english] of Object.entries(englishActivity)) {
      const text = table?.[key] ?? "";
      expect(text.trim(), `${locale}.${key}`).not.toBe("");
      expect(placeholderNames(text).sort(), `${locale}.${key}`).toEqual(placeholderNames(english).sort());
    }
  });

  it.each(SUPPORTED_LOCALES.filter((locale) => !locale.startsWith("en")))("%s translates the payments panel", (locale) => {
    const untranslated = PANEL_KEYS.filter((key) => activityText(locale, key) === englishActivity[key]);
    expect(untranslated).toEqual([]);
  });

  // The amount filter's select, unit buttons and exact field are told apart by their names.
  it.each(SUPPORTED_LOCALES)("%s names each control of the amount filter apart", (locale) => {
    const names = (["amount", "amountCondition", "amountUnit", "exactAmount", "min", "max"] as const).map((key) => activityText(locale, key));
    expect(new Set(names).size).toBe(names.length);
    if (!locale.startsWith("en")) {
      expect(activityText(locale, "amountCondition")).not.toBe(englishActivity.amountCondition);
    }
  });

  it("fills the panel's placeholders", () => {
    expect(activityText("en-US", "progressShowing", { a: "1", b: "3", n: "4" })).toBe("Showing 1–3 of 4 payments");
    expect(activityText("ar", "outstanding", { n: "٢" })).toBe("٢ معلّقة");
  });
});
