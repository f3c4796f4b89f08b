import { describe, expect, it } from "vitest";

import { isSynchronisedRevision, isValidDisplayName, nameCharClass, nameCommitment, newNameSalt } from "./name-rule";
import { NAME_RANGES } from "./name-ranges";

const ASTRAL_LETTER = "\u{10400}"; // DESERET CAPITAL LETTER LONG I

describe("display-name rule", () => {
  it.each([
    ["a plain name", "Alice Smith", true],
    ["two spaces between words", "Alice  Smith", true],
    ["a leading space", " Alice", false],
    ["a trailing space", "Alice ", false],
    ["empty", "", false],
    ["40 letters", "a".repeat(40), true],
    ["41 letters", "a".repeat(41), false],
    ["40 astral letters (80 UTF-16 units)", ASTRAL_LETTER.repeat(40), true],
    ["41 astral letters", ASTRAL_LETTER.repeat(41), false],
    ["e + U+0301", "Rene\u0301", true],
    ["two marks after a letter", "e\u0301\u0302", true],
    ["U+0301 first", "\u0301e", false],
    ["U+0301 after a digit", "R2\u0301", false],
    ["U+0301 after a space", "a \u0301b", false],
    ["an emoji", "Alice 😀", false],
    ["a symbol", "Alice$", false],
    ["U+200B", "Ali\u200Bce", false],
    ["a variation selector", "Alice\uFE0F", false],
    ["U+3164 (ignorable letter)", "a\u3164b", false],
    ["Arabic letters and digits", "محمد ٣", true],
    ["Devanagari with a spacing mark", "हिन्दी", true],
  ])("%s", (_, name, valid) => {
    expect(isValidDisplayName(name)).toBe(valid);
  });

  it("looks up classes by bisection over sorted ranges", () => {
    expect(NAME_RANGES.length).toBe(1083 * 3);
    expect([nameCharClass(0x30), nameCharClass(0x41), nameCharClass(0x301), nameCharClass(0x20), nameCharClass(0x10ffff)]).toEqual([
      2, 1, 3, 0, 0,
    ]);
  });

  it("commits to salt and name with SHA-256", async () => {
    expect(await nameCommitment("00", "A")).toBe(
      // sha256("OMBREVALE-PROFILE-NAME-v1\n00\nA")
      await crypto.subtle
        .digest("SHA-256", new TextEncoder().encode("OMBREVALE-PROFILE-NAME-v1\n00\nA"))
        .then((d) => Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join("")),
    );
    expect(newNameSalt(() => new Uint8Array(32).fill(0xab))).toBe("ab".repeat(32));
  });

  it.each([
    ["0", false],
    ["01", false],
    ["12", true],
    [12, false],
    ["", false],
  ])("revision %j counts as synchronised: %s", (revision, synchronised) => {
    expect(isSynchronisedRevision(revision)).toBe(synchronised);
  });
});
