import { describe, expect, it } from "vitest";

import { firstUnknownWord, RECOVERY_WORD_COUNT } from "./recovery-words";

describe("the recovery word list", () => {
  it("is the desktop program's 2048 words", () => {
    expect(RECOVERY_WORD_COUNT).toBe(2048);
  });

  it.each([
    ["abandon zoo ability", true, undefined],
    ["  Abandon\nZOO  ", true, undefined],
    ["abandon famus zoo", true, { position: 2, word: "famus" }],
    ["abandon zoo Famus", true, { position: 3, word: "Famus" }],
    // Still being typed: the last word is judged only once the phrase is complete or white space follows it.
    ["abandon zoo fam", false, undefined],
    ["abandon zoo fam ", false, { position: 3, word: "fam" }],
    ["abandon", false, undefined],
    ["", false, undefined],
    ["abandon zoo abé", true, { position: 3, word: "abé" }],
  ])("%j (complete %s) has the unknown word %j", (phrase, complete, unknown) => {
    expect(firstUnknownWord(phrase, complete)).toEqual(unknown);
  });
});
