import { describe, expect, it } from "vitest";

import { tabForKey } from "./tabs";

describe("Settings tab keys", () => {
  it.each([
    ["profile", "ArrowLeft", "contacts"],
    ["profile", "ArrowUp", "contacts"],
    ["profile", "End", "contacts"],
    ["contacts", "Home", "profile"],
    ["contacts", "ArrowRight", "profile"],
    ["profile", "ArrowDown", "appearance"],
    ["security", "ArrowLeft", "appearance"],
    ["security", "Enter", null],
  ] as const)("%s + %s selects %s", (current, key, selected) => {
    expect(tabForKey(current, key)).toBe(selected);
  });
});
