// The interface's own test of a password the user newly chooses, rule by
// rule, so the checklist can show each one. The desktop program applies the
// same rules again when the password reaches it.

/** The five rules, in the order the checklist shows them. */
export type PasswordRule = "length" | "uppercase" | "number" | "special" | "allowed";

export const PASSWORD_RULES: readonly PasswordRule[] = ["length", "uppercase", "number", "special", "allowed"];

export const MIN_PASSWORD_CODE_POINTS = 12;
export const MAX_PASSWORD_CODE_POINTS = 128;

/** The length passwords that open or prove an existing wallet must have, in UTF-16 code units. */
export const MIN_EXISTING_PASSWORD_UNITS = 12;

const UPPERCASE = /^\p{Lu}$/u;
const DECIMAL_DIGIT = /^\p{Nd}$/u;
const LETTER_MARK_OR_DIGIT = /^[\p{L}\p{M}\p{Nd}]$/u;
const INVISIBLE_OR_PICTOGRAPHIC = /^[\p{Default_Ignorable_Code_Point}\p{Extended_Pictographic}\u20E3]$/u;
const EMOJI = /^\p{Emoji}$/u;

/** Printable ASCII other than letters, digits and the space. */
export function isSpecialCharacter(character: string): boolean {
  const code = character.codePointAt(0) ?? 0;
  return (
    (code >= 0x21 && code <= 0x2f) ||
    (code >= 0x3a && code <= 0x40) ||
    (code >= 0x5b && code <= 0x60) ||
    (code >= 0x7b && code <= 0x7e)
  );
}

function isAllowedCharacter(character: string): boolean {
  if (isSpecialCharacter(character)) {
    return true;
  }
  if (!LETTER_MARK_OR_DIGIT.test(character) || INVISIBLE_OR_PICTOGRAPHIC.test(character)) {
    return false;
  }
  // ASCII digits carry the Emoji property and stay allowed.
  return (character.codePointAt(0) ?? 0) < 0x80 || !EMOJI.test(character);
}

/** The five rule results for `password`, taken exactly as typed, in PASSWORD_RULES order. */
export function passwordRuleResults(password: string): readonly boolean[] {
  const characters = Array.from(password);
  return [
    characters.length >= MIN_PASSWORD_CODE_POINTS && characters.length <= MAX_PASSWORD_CODE_POINTS,
    characters.some((c) => UPPERCASE.test(c)),
    characters.some((c) => DECIMAL_DIGIT.test(c)),
    characters.some(isSpecialCharacter),
    characters.length > 0 && characters.every(isAllowedCharacter),
  ];
}

export function isPasswordPolicySatisfied(password: string): boolean {
  return passwordRuleResults(password).every(Boolean);
}

/** The sixth row: a non-empty password equal, unit for unit, to its confirmation. */
export function passwordsMatch(password: string, confirmation: string): boolean {
  return password !== "" && password === confirmation;
}

/** A confirmation typed that differs from the password: the form says so under the checklist. */
export function passwordsMismatch(password: string, confirmation: string): boolean {
  return confirmation !== "" && confirmation !== password;
}

/** What a form that sets a new password needs before it may send: every rule and the match. */
export function isNewPasswordReady(password: string, confirmation: string): boolean {
  return isPasswordPolicySatisfied(password) && passwordsMatch(password, confirmation);
}
