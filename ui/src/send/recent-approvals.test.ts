import { describe, expect, it } from "vitest";

import { formatDateTime } from "../i18n/numbers";
import { approvalSatsText, approvalTimeText } from "./recent-approvals";

describe("recent approvals in the interface locale", () => {
  const ISO = "2026-12-15T06:24:56.418Z";
  const expected = (locale: string, time = new Date(ISO)) =>
    formatDateTime(locale, time, { dateStyle: "medium", timeStyle: "short" });

  it.each(["en-US", "de", "ar", "fa"])("writes times as the interface does in %s, never the raw ISO text", (locale) => {
    expect(approvalTimeText(ISO, locale)).toBe(expected(locale));
    expect(approvalTimeText(ISO, locale)).not.toContain("T06");
  });

  it("writes Persian times with Western digits and the Gregorian year", () => {
    const text = approvalTimeText(ISO, "fa");
    expect(text).toContain("2026");
    expect(text).not.toMatch(/[\u06f0-\u06f9\u0660-\u0669]/u);
  });

  it("reads Unix seconds and milliseconds alike, and leaves an unreadable time as it came", () => {
    const ms = Date.parse(ISO);
    expect(approvalTimeText(ms, "en-US")).toBe(expected("en-US"));
    expect(approvalTimeText(Math.floor(ms / 1000), "en-US")).toBe(expected("en-US", new Date(Math.floor(ms / 1000) * 1000)));
    expect(approvalTimeText("soon", "en-US")).toBe("soon");
    expect(approvalTimeText("\u202Esoon\u200F", "en-US")).toBe("soon");
    expect(approvalTimeText(undefined, "en-US")).toBe("");
  });

  it.each([
    ["en-US", "210000", "210,000 sats"],
    ["de", "210000", "210.000 Sats"],
    ["fa", "1250000", "1,250,000 ساتوشی"],
    ["en-US", 50282, "50,282 sats"],
    ["en-US", "-5", ""],
    ["en-US", undefined, ""],
  ] as const)("writes %s amounts: %s", (locale, value, text) => {
    expect(approvalSatsText(value, locale).replace(/[\u2066-\u2069]/gu, "")).toBe(text);
  });
});
