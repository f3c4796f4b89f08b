import { describe, expect, it } from "vitest";

import { textDirection } from "./text-direction";

describe("textDirection", () => {
  it.each([
    ["Zoë <b>Ledger</b>", "ltr"],
    ["«مريم» Smith", "rtl"],
    ["  12 دفعة", "rtl"],
    ["123 — ...", "auto"],
    ["", "auto"],
  ] as const)("%s reads %s", (text, direction) => {
    expect(textDirection(text)).toBe(direction);
  });
});
