import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { SHELL_TEXTS } from "./shell-texts";

describe("the frame's own texts", () => {
  it.each(SUPPORTED_LOCALES.filter((locale) => !locale.startsWith("en")))("%s says every one in its own words", (locale) => {
    const texts = SHELL_TEXTS[locale];
    for (const key of Object.keys(texts) as (keyof typeof texts)[]) {
      expect(texts[key].trim(), key).not.toBe("");
      expect(texts[key], key).not.toBe(SHELL_TEXTS["en-US"][key]);
    }
  });
});
