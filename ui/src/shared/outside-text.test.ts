import { describe, expect, it } from "vitest";

import { withoutBidiControls } from "./outside-text";

describe("withoutBidiControls", () => {
  it.each([
    ["plain text stays", "Payment received", "Payment received"],
    ["right-to-left override", "Send to \u202Exyz.1qcb", "Send to xyz.1qcb"],
    ["every embedding and override", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"],
    ["every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"],
    ["marks and joiners are not controls of this kind", "a\u200Eb\u200Fc\u200Dd", "a\u200Eb\u200Fc\u200Dd"],
    ["neighbours of the ranges stay", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"],
    ["Arabic and line breaks stay", "مرحبا\n\u202Eبالعالم", "مرحبا\nبالعالم"],
    ["only controls", "\u202E\u2066", ""],
  ])("%s", (_case, text, shown) => {
    expect(withoutBidiControls(text)).toBe(shown);
  });
});
