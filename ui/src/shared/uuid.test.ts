import { describe, expect, it } from "vitest";

import { canonicalId, isUuid, sameId } from "./uuid";

describe("isUuid", () => {
  it.each(["6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41", "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A41", "00000000-0000-0000-0000-000000000000"])(
    "takes %s",
    (value) => expect(isUuid(value)).toBe(true),
  );

  it.each<[string, unknown]>([
    ["empty", ""],
    ["a path", "../6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41"],
    ["a trailing space", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41 "],
    ["a trailing newline", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41\n"],
    ["no hyphens", "6f1c2a3b4d5e4f608a7b9c0d1e2f3a41"],
    ["a non-hex digit", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4g"],
    ["a short group", "6f1c2a3-4d5e-4f60-8a7b-9c0d1e2f3a41"],
    ["braces", "{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41}"],
    ["a number", 42],
    ["null", null],
    ["undefined", undefined],
  ])("refuses %s", (_name, value) => expect(isUuid(value)).toBe(false));
});

describe("ids compared in one form", () => {
  const ID = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41";

  it.each<[string, unknown, unknown, boolean]>([
    ["the same UUID", ID, ID, true],
    ["a UUID and its capitals", ID, ID.toUpperCase(), true],
    ["a UUID in mixed case", "6F1c2A3b-4d5E-4f60-8a7b-9C0d1e2f3a41", ID, true],
    ["another UUID", ID, "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13", false],
    ["texts that are no UUIDs, in another case", "route-A", "route-a", false],
    ["the same text that is no UUID", "challenge-1", "challenge-1", true],
    ["a UUID with a trailing space", `${ID} `, ID, false],
    ["nothing on either side", undefined, undefined, false],
    ["nothing on one side", ID, undefined, false],
    ["null on both sides", null, null, false],
  ])("%s: %s", (_name, a, b, same) => {
    expect(sameId(a, b)).toBe(same);
    expect(sameId(b, a)).toBe(same);
  });

  it("writes a UUID in lower case and leaves any other text as it is", () => {
    expect(canonicalId(ID.toUpperCase())).toBe(ID);
    expect(canonicalId("Challenge-A")).toBe("Challenge-A");
    expect(canonicalId(`${ID.toUpperCase()}\n`)).toBe(`${ID.toUpperCase()}\n`);
  });
});
