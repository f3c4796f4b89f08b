import { describe, expect, it } from "vitest";

import { isUuid } from "./uuid";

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
