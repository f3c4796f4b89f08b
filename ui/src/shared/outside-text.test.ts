import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../api/runtime-error";
import { failureText, isolatedOutsideText, outsideDirection, withoutBidiControls } from "./outside-text";

describe("withoutBidiControls", () => {
  it.each([
    ["plain text stays", "Payment received", "Payment received"],
    ["right-to-left override", "Send to \u202Exyz.1qcb", "Send to xyz.1qcb"],
    ["every embedding and override", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"],
    ["every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"],
    ["direction marks, which reorder figures", "\u200F1 000 000 \u200Esats\u061C", "1 000 000 sats"],
    ["deprecated format characters", "a\u206Ab\u206Fc", "abc"],
    ["joiners are not direction characters", "a\u200Cb\u200Dc", "a\u200Cb\u200Dc"],
    ["neighbours of the ranges stay", "\u200D\u2010\u2029\u202F\u2065\u2070\u061B\u061D", "\u200D\u2010\u2029\u202F\u2065\u2070\u061B\u061D"],
    ["Arabic and line breaks stay", "مرحبا\n\u202Eبالعالم", "مرحبا\nبالعالم"],
    ["only controls", "\u202E\u2066\u200F", ""],
  ])("%s", (_case, text, shown) => {
    expect(withoutBidiControls(text)).toBe(shown);
  });
});

describe("failureText", () => {
  it.each<[string, unknown, string]>([
    ["a native refusal is a plain string", "vault authentication failed", "vault authentication failed"],
    ["an error's message", new Error("Unable to save preferences."), "Unable to save preferences."],
    ["a service error's text", new ApiRuntimeError("REQUEST_REJECTED", "held \u202Eweiver rof", { endpoint: "/x" }), "held weiver rof"],
    ["a string with a mark", "\u200F1 000 000", "1 000 000"],
    ["anything else as text", 42, "42"],
  ])("%s", (_case, failure, shown) => {
    expect(failureText(failure)).toBe(shown);
  });
});

describe("outsideDirection", () => {
  it.each([
    ["Held for review", "ltr"],
    ["مرفوض", "rtl"],
    ["1 000 000", "ltr"],
    ["", "ltr"],
  ] as const)("%s reads %s", (text, direction) => {
    expect(outsideDirection(text)).toBe(direction);
  });
});

describe("isolatedOutsideText", () => {
  it.each([
    ["a left-to-right name", "Devnet", "\u2066Devnet\u2069"],
    ["a right-to-left name", "\u202Eشبكة", "\u2067شبكة\u2069"],
    ["figures read left to right", "\u200F1 000 000", "\u20661 000 000\u2069"],
    ["nothing stays nothing", "\u202E", ""],
  ])("%s", (_case, text, placed) => {
    expect(isolatedOutsideText(text)).toBe(placed);
  });
});
