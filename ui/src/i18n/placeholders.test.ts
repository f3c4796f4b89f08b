import { describe, expect, it } from "vitest";

import { aroundPlaceholder, fillPlaceholders, placeholderNames } from "./placeholders";

describe("fillPlaceholders", () => {
  it.each([
    ["every occurrence", "{progress}% of {progress}%", { progress: "12.50" }, "12.50% of 12.50%"],
    ["several names", "configured {configured}, connected {connected}", { configured: "regtest", connected: "main" }, "configured regtest, connected main"],
    ["a placeholder without a value", "Network: {chain}.", { other: 1 }, "Network: {chain}."],
    ["numbers", "Word {number}", { number: 3 }, "Word 3"],
    ["a value that looks like a placeholder", "{a} {b}", { a: "{b}", b: "x" }, "{b} x"],
    ["no values", "{chain}", undefined, "{chain}"],
  ])("replaces %s", (_case, text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe("placeholderNames", () => {
  it("lists each name once, sorted", () => {
    expect(placeholderNames("{b} {a} {b} {} {1x}")).toEqual(["a", "b"]);
  });
});

describe("aroundPlaceholder", () => {
  it.each([
    ["a label before its value", "Operation: {id}", ["Operation: ", ""]],
    ["text on both sides", "العملية {id} معلقة", ["العملية ", " معلقة"]],
    ["the first occurrence", "{id} and {id}", ["", " and {id}"]],
    ["no placeholder", "Operation", ["Operation", ""]],
  ] as const)("cuts %s", (_case, text, parts) => {
    expect(aroundPlaceholder(text, "id")).toEqual(parts);
  });
});
