import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n/locales";
import { HOLD_TEXTS } from "./hold-texts";

describe("the hold screen's texts", () => {
  it("are English in the two English locales, byte for byte", () => {
    expect(HOLD_TEXTS["en-US"]).toEqual({
      title: "Wallet temporarily restricted",
      body: "A security hold has been applied to your wallet. Ombrevale payment services are restricted until an authorised release. For assistance, contact Ombrevale Support.",
      note: "Your private keys remain under your control.",
    });
    expect(HOLD_TEXTS["en-CA"]).toEqual(HOLD_TEXTS["en-US"]);
  });

  it.each(SUPPORTED_LOCALES.filter((locale) => !locale.startsWith("en")))("are translated for %s", (locale) => {
    const texts = HOLD_TEXTS[locale];
    for (const key of ["title", "body", "note"] as const) {
      expect(texts[key].trim(), key).not.toBe("");
      expect(texts[key], key).not.toBe(HOLD_TEXTS["en-US"][key]);
    }
    expect(texts.body).toContain("Ombrevale");
  });
});
