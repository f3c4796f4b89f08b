import { describe, expect, it } from "vitest";

import { fieldDirection } from "./field-direction";

describe("fieldDirection", () => {
  it.each([
    ["", undefined],
    [" ", "auto"],
    ["Daily Spending", "auto"],
    ["محفظة", "auto"],
  ])("of %j is %s", (value, expected) => {
    expect(fieldDirection(value)).toBe(expected);
  });
});
