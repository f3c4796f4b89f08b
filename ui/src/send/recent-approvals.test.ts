import { describe, expect, it } from "vitest";

import { approvalSatsText, approvalTimeText } from "./recent-approvals";

describe("recent approvals in the interface locale", () => {
  const ISO = "2026-12-15T06:24:56.418Z";
  const expected = (locale: string) =>
    new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" }).format(new Date(ISO));

  it.each(["en-US", "de", "ar"])("writes times as %s does, never the raw ISO text", (locale) => {
    expect(approvalTimeText(ISO, locale)).toBe(expected(locale));
    expect(approvalTimeText(ISO, locale)).not.toContain("T06");
  });

  it("reads Unix seconds and milliseconds alike, and leaves an unreadable time as it came", () => {
    const ms = Date.parse(ISO);
    expect(approvalTimeText(ms, "en-US")).toBe(expected("en-US"));
    expect(approvalTimeText(Math.floor(ms / 1000), "en-US")).toBe(
      new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" }).format(new Date(Math.floor(ms / 1000) * 1000)),
    );
    expect(approvalTimeText("soon", "en-US")).toBe("soon");
    expect(approvalTimeText(undefined, "en-US")).toBe("");
  });

  it.each([
    ["en-US", "210000", "210,000"],
    ["de", "210000", "210.000"],
    ["en-US", 50282, "50,282"],
    ["en-US", "-5", ""],
    ["en-US", undefined, ""],
  ] as const)("groups %s amounts: %s", (locale, value, text) => {
    expect(approvalSatsText(value, locale)).toBe(text);
  });
});
