// The display-name rule the native library applies, over the same Unicode
// table: 1 to 40 code points, no space first or last, each a space, letter
// or decimal digit, or a mark directly after a letter (or after marks that
// follow a letter).
import { sha256Hex } from "../../crypto/sha256-hex";
import { NAME_RANGES } from "./name-ranges";

export const MAX_NAME_CODE_POINTS = 40;
const LETTER = 1;
const DIGIT = 2;
const MARK = 3;
const SPACE = 0x20;
const COMMITMENT_TAG = "OMBREVALE-PROFILE-NAME-v1";

/** The class of a code point in the table (bisection on the range end), or 0 when it has none. */
export function nameCharClass(codePoint: number): number {
  let low = 0;
  let high = NAME_RANGES.length / 3;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((NAME_RANGES[middle * 3 + 1] ?? 0) < codePoint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const first = NAME_RANGES[low * 3];
  return first !== undefined && first <= codePoint ? (NAME_RANGES[low * 3 + 2] ?? 0) : 0;
}

export function isValidDisplayName(name: string): boolean {
  const codePoints = Array.from(name, (char) => char.codePointAt(0) ?? 0);
  if (codePoints.length < 1 || codePoints.length > MAX_NAME_CODE_POINTS) {
    return false;
  }
  if (codePoints[0] === SPACE || codePoints[codePoints.length - 1] === SPACE) {
    return false;
  }
  // Whether a mark may come next: after a letter, or after marks that followed one.
  let markAllowed = false;
  for (const codePoint of codePoints) {
    if (codePoint === SPACE) {
      markAllowed = false;
      continue;
    }
    const kind = nameCharClass(codePoint);
    if (kind === LETTER) {
      markAllowed = true;
    } else if (kind === DIGIT) {
      markAllowed = false;
    } else if (kind !== MARK || !markAllowed) {
      return false;
    }
  }
  return true;
}

/** 32 random bytes as 64 lowercase hexadecimal digits. */
export function newNameSalt(random: (bytes: Uint8Array) => Uint8Array = (bytes) => crypto.getRandomValues(bytes)): string {
  return Array.from(random(new Uint8Array(32)), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** The commitment the service signs before it learns the name. */
export function nameCommitment(salt: string, name: string): Promise<string> {
  return sha256Hex(`${COMMITMENT_TAG}\n${salt}\n${name}`);
}

/** A synchronised revision: a decimal number as text, without leading zeros, above zero. */
export function isSynchronisedRevision(revision: unknown): boolean {
  return typeof revision === "string" && /^[1-9]\d*$/.test(revision);
}
