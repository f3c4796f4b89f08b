import { describe, expect, it } from "vitest";

import { isEnglishLocale, SUPPORTED_LOCALES } from "../i18n";
import { pagerTexts } from "./pager-texts";

describe("the pager's names", () => {
  const english = pagerTexts("en-US");

  it.each(SUPPORTED_LOCALES.filter((locale) => !isEnglishLocale(locale)))("are %s's own words", (locale) => {
    const texts = pagerTexts(locale);
    expect(texts.previous).not.toBe(english.previous);
    expect(texts.next).not.toBe(english.next);
    expect(texts.previous).not.toBe(texts.next);
  });

  it("read Canadian French as French and Canadian English as English", () => {
    expect(pagerTexts("fr-CA")).toEqual(pagerTexts("fr"));
    expect(pagerTexts("en-CA")).toEqual(english);
  });
});
