// The characters that set the direction text is shown in: the isolates the
// interface wraps around what it places in a sentence, and the direction
// characters it never lets in from outside; and where a drawing starts in
// either direction.
import type { Direction } from "./locales";

// The embedding, override and isolate controls, the direction marks (U+200E,
// U+200F and the Arabic letter mark U+061C) and the deprecated U+206A–U+206F:
// any of them can make an address, an amount or a file name read otherwise
// than it is written (a U+202E reverses what follows; a U+200F before
// "1 000 000" shows "000 000 1").
const MARKS = "\\u061c\\u200e\\u200f";
const DIRECTION_CHARACTER_CLASS = `[${MARKS}\\u202a-\\u202e\\u2066-\\u2069\\u206a-\\u206f]`;
const DIRECTION_CHARACTER = new RegExp(DIRECTION_CHARACTER_CLASS, "u");
const DIRECTION_CHARACTERS = new RegExp(DIRECTION_CHARACTER_CLASS, "gu");

/** True when `text` holds any direction character. */
export function hasBidiControl(text: string): boolean {
  return DIRECTION_CHARACTER.test(text);
}

/** `text` without its direction characters; every other character kept. */
export function withoutBidiControls(text: string): string {
  return text.replace(DIRECTION_CHARACTERS, "");
}

// The three marks alone: invisible, and no part of what a field holds, yet
// enough to reorder its drawing ("2", U+200F, ".5" draws "25."). A field
// drops them from its own text; the other direction characters it refuses.
const DIRECTION_MARKS = new RegExp(`[${MARKS}]`, "gu");

/** `text` without the direction marks U+200E, U+200F and U+061C; every other character kept. */
export function withoutDirectionMarks(text: string): string {
  return text.replace(DIRECTION_MARKS, "");
}

const LEFT_TO_RIGHT_ISOLATE = "\u2066";
const RIGHT_TO_LEFT_ISOLATE = "\u2067";
const FIRST_STRONG_ISOLATE = "\u2068";
const POP_DIRECTIONAL_ISOLATE = "\u2069";

function isolated(isolate: string, text: string): string {
  return text === "" ? "" : `${isolate}${text}${POP_DIRECTIONAL_ISOLATE}`;
}

/**
 * `text` as one left-to-right unit wherever it is placed: figures with their
 * currency, ids, addresses. In Arabic "US$ 97,500.00" would otherwise come
 * apart into "$US". "" stays "".
 */
export function ltrIsolate(text: string): string {
  return isolated(LEFT_TO_RIGHT_ISOLATE, text);
}

/** `text` as one right-to-left unit wherever it is placed. "" stays "". */
export function rtlIsolate(text: string): string {
  return isolated(RIGHT_TO_LEFT_ISOLATE, text);
}

/**
 * `text` as one unit in the direction of its first letter: an amount with a
 * Latin unit reads left to right, one with an Arabic-script unit right to
 * left, the figure first in the reading order either way. "" stays "".
 */
export function firstStrongIsolate(text: string): string {
  return isolated(FIRST_STRONG_ISOLATE, text);
}

/**
 * The left edge of a drawn shape `width` wide that stands `x` from the start
 * of a line `extent` long: from the left in a left-to-right page, from the
 * right in a right-to-left one, so that a chart or a bar starts where the
 * page's text does.
 */
export function leftFromStart(x: number, width: number, extent: number, direction: Direction): number {
  return direction === "rtl" ? extent - x - width : x;
}
