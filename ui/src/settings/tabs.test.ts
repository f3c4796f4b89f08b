import { describe, expect, it } from "vitest";

import { tabForKey } from "./tabs";

describe("Settings tab keys", () => {
  it.each([
    ["profile", "ArrowLeft", "ltr", "contacts"],
    ["profile", "ArrowUp", "ltr", "contacts"],
    ["profile", "End", "ltr", "contacts"],
    ["contacts", "Home", "ltr", "profile"],
    ["contacts", "ArrowRight", "ltr", "profile"],
    ["profile", "ArrowDown", "ltr", "appearance"],
    ["security", "ArrowLeft", "ltr", "appearance"],
    ["security", "Enter", "ltr", null],
    // Right to left: the next tab is the one to the left.
    ["profile", "ArrowLeft", "rtl", "appearance"],
    ["profile", "ArrowRight", "rtl", "contacts"],
    ["contacts", "ArrowLeft", "rtl", "profile"],
    ["profile", "ArrowDown", "rtl", "appearance"],
    ["profile", "ArrowUp", "rtl", "contacts"],
    ["security", "End", "rtl", "contacts"],
  ] as const)("%s + %s (%s) selects %s", (current, key, direction, selected) => {
    expect(tabForKey(current, key, direction)).toBe(selected);
  });
});
