import { describe, expect, it } from "vitest";

import type { ScaleStorage } from "./scale-values";
import {
  INTERFACE_SCALE_STORAGE_KEY,
  normaliseInterfaceScale,
  readStoredInterfaceScale,
} from "./scale-values";

function storing(text: string | null): ScaleStorage {
  return {
    getItem: (key) => (key === INTERFACE_SCALE_STORAGE_KEY ? text : null),
    setItem: () => undefined,
  };
}

describe("normaliseInterfaceScale", () => {
  it.each([
    [75, 75],
    [125, 125],
    [100, 100],
    [105, 105],
    [70, 100],
    [130, 100],
    [102, 100],
    [102.5, 100],
    [Number.NaN, 100],
    [Number.POSITIVE_INFINITY, 100],
    ["110", 100],
    [null, 100],
  ] as const)("%s gives %s", (value, expected) => {
    expect(normaliseInterfaceScale(value)).toBe(expected);
  });
});

describe("readStoredInterfaceScale", () => {
  it.each([
    ["130", 100],
    ["7", 100],
    ["abc", 100],
    ["102", 100],
    ["80", 80],
    ["125", 125],
    ["075", 75],
    ["0080", 100],
    [" 80", 100],
    ["80.0", 100],
    ["-80", 100],
    ["", 100],
    [null, 100],
  ] as const)("stored %j gives %s", (text, expected) => {
    expect(readStoredInterfaceScale(storing(text))).toBe(expected);
  });

  it("gives 100 when storage is missing or cannot be read", () => {
    const refusing: ScaleStorage = {
      getItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
      setItem: () => undefined,
    };
    expect(readStoredInterfaceScale(refusing)).toBe(100);
    expect(readStoredInterfaceScale(null)).toBe(100);
  });
});
