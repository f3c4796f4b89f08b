import { describe, expect, it } from "vitest";

import table from "../../../../tests/vectors/password-policy-cases.json";
import { isPasswordPolicySatisfied, passwordRuleResults } from "./password-rules";
import { checklistStates } from "./PasswordRuleChecklist";

describe("password rules", () => {
  it.each(table.cases.map((c) => [c.name, c.password, c.accepted] as const))(
    "gives the shared table's answer: %s",
    (_name, password, accepted) => {
      expect(isPasswordPolicySatisfied(password)).toBe(accepted);
    },
  );

  it.each([
    ["Abcdefghij1!", [true, true, true, true, true]],
    ["Abcdefghij1a", [true, true, true, false, true]],
    ["Abcdef ghij1!", [true, true, true, true, false]],
    ["", [false, false, false, false, false]],
    ["A1!\u{1F600}", [false, true, true, true, false]],
  ] as const)("reports each rule of %j on its own", (password, results) => {
    expect(passwordRuleResults(password)).toEqual(results);
  });
});

describe("password checklist rows", () => {
  it.each([
    ["", "", ["waiting", "waiting", "waiting", "waiting", "waiting", "waiting"]],
    ["a", "", ["failed", "failed", "failed", "failed", "met", "failed"]],
    ["", "x", ["failed", "failed", "failed", "failed", "failed", "failed"]],
    ["Abcdefghij1!", "Abcdefghij1!", ["met", "met", "met", "met", "met", "met"]],
  ])("password %j, confirmation %j", (password, confirmation, states) => {
    expect(checklistStates(password, confirmation)).toEqual(states);
  });
});
