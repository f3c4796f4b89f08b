// BTC and sats amounts as the user types them, held as plain ASCII texts.
//
// A BTC amount means one thing in every locale: it has at most 8 decimals
// and is never written with grouping, so the field reads one decimal
// separator (the locale's own, or ".") and no group separator at all. A
// text that groups its digits or has two separators is refused rather than
// guessed at: German "2.500" could be 2.5 or 2,500 BTC. A sats amount is
// whole digits alone.
//
// What a field draws is what it reads: it drops the direction marks from its
// own text as they are typed or pasted (`amountFieldText`), and the reading
// refuses any other direction character, since an override, embedding or
// isolate draws the figures in another order than they are read. It refuses
// digits of two scripts in one amount too: an Arabic-Indic zero (U+0660)
// between Western digits looks like a dot, so "1", U+0660, "5" reads as 1.5
// and would hold 105. And it reads only the characters it knows, each as
// itself: a character that merely resembles a digit or a separator is no
// part of an amount (see `readFigures`).
import type { Locale } from "../i18n";
import { hasBidiControl, withoutDirectionMarks } from "../i18n/bidi";
import { formatBtcFigure, localeSeparators } from "../i18n/numbers";
import { BTC_AMOUNT_PATTERN } from "./amounts";

export type AmountReading =
  /** The amount in ASCII figures ("." as a BTC amount's decimal point); the field's rules judge the rest (sign, decimals, zero). */
  | { readonly kind: "amount"; readonly amount: string }
  /** Grouping or more than one separator (or, for sats, any separator): the field says how to write the amount. */
  | { readonly kind: "notation" }
  /** A direction character, which would draw the figures in another order than they read: the field says so. */
  | { readonly kind: "controls" }
  /** Digits of more than one script, which can be taken for one another: the field says so. */
  | { readonly kind: "scripts" };

/**
 * What an amount field keeps of a text typed or pasted into it: the text
 * without direction marks, which are no part of an amount but reorder how it
 * is drawn. Other direction characters stay, for the reading to refuse.
 */
export function amountFieldText(typed: string): string {
  return withoutDirectionMarks(typed);
}

/**
 * The Arabic decimal separator a Persian or Arabic keyboard types. It stays
 * in `readFigures`' text as itself: it starts the decimals in every locale,
 * so a locale that groups with "." must not take it for grouping (Arabic-Indic
 * 12, U+066B, 500 is twelve and a half, never 12,500).
 */
export const ARABIC_DECIMAL = "\u066b";

/**
 * The one space an amount may keep, in `readFigures`' text: the no-break
 * spaces (U+00A0, U+202F) that French, Russian or Polish group thousands
 * with. Between two digits of one kind they are drawn as part of the number,
 * where an ordinary, thin or ideographic space splits Arabic-Indic digits
 * into runs drawn in reverse order (one, a space, fifty is drawn as fifty,
 * a space, one).
 */
export const GROUPING_SPACE = "\u202f";
const NO_BREAK_SPACES = /^[\u00a0\u202f]$/u;

/**
 * Whatever separates digits in some locale: points, commas, apostrophes, the
 * Arabic decimal and thousands separators and every kind of space. Every
 * amount reader judges its separators among these.
 */
export const SEPARATOR_CLASS = "[.,'\u2019\u066b\u066c\\s\u00a0\u202f]";
const SEPARATOR = new RegExp(SEPARATOR_CLASS, "gu");

// The digits an amount is read in, each set of ten named by its zero:
// Western, Arabic-Indic, Persian, Devanagari and full-width ones. Drawn
// beside digits of their own set, each of these and the separators below
// keeps its place, so the text reads as it is drawn. Nothing else is a
// digit here: a mathematical, circled or parenthesised digit, a digit with
// a full stop (U+2488, U+1F100) or another script's digit is a character
// like a letter, which every field refuses.
const DIGIT_ZEROS = [0x0030, 0x0660, 0x06f0, 0x0966, 0xff10] as const;

/** Which of the readable sets of ten digits `character` belongs to, by its zero; undefined for anything else. */
function digitSet(character: string): number | undefined {
  const code = character.codePointAt(0) ?? 0;
  return DIGIT_ZEROS.find((zero) => code >= zero && code <= zero + 9);
}

// The full stop and comma a Chinese or Japanese keyboard types beside
// full-width digits; like "." and ",", they are drawn in place between two
// digits of any one set. Look-alikes that are drawn as punctuation of their
// own (the one dot leader U+2024, the vertical comma U+FE10) stay what they
// are, since between Arabic-Indic digits they split the number into runs
// drawn in reverse order.
const FULL_WIDTH_SEPARATORS: Readonly<Partial<Record<string, string>>> = { "\uff0e": ".", "\uff0c": "," };

/** One character of a typed amount as `readFigures` writes it. */
function figure(character: string): string {
  const zero = digitSet(character);
  if (zero !== undefined) {
    return String((character.codePointAt(0) ?? 0) - zero);
  }
  if (NO_BREAK_SPACES.test(character)) {
    return GROUPING_SPACE;
  }
  return FULL_WIDTH_SEPARATORS[character] ?? character;
}

/** A typed amount as plain figures, or why no amount field reads it. */
export type Figures = { readonly kind: "figures"; readonly text: string } | { readonly kind: "controls" } | { readonly kind: "scripts" };

/**
 * The typed text as plain ASCII figures: trimmed, the digits of its one set
 * written as ASCII, the full-width full stop and comma as "." and ",", the
 * Arabic decimal separator kept as `ARABIC_DECIMAL` for each reader to take
 * as the decimal point, the no-break spaces kept as `GROUPING_SPACE`. Every
 * other character stays as it is, never normalised into a digit or a
 * separator that it is drawn unlike, so each field refuses it as it refuses
 * a letter. A direction character or digits of two sets give no figures.
 * Every amount field reads its text through this, fiat ones too.
 */
export function readFigures(typed: string): Figures {
  if (hasBidiControl(typed)) {
    return { kind: "controls" };
  }
  const characters = [...typed.trim()];
  const sets = new Set(characters.map(digitSet).filter((set) => set !== undefined));
  if (sets.size > 1) {
    return { kind: "scripts" };
  }
  return { kind: "figures", text: characters.map(figure).join("") };
}

/** What the text typed into a BTC field says, in `locale`. */
export function readBtcText(typed: string, locale: Locale): AmountReading {
  const figures = readFigures(typed);
  if (figures.kind !== "figures") {
    return figures;
  }
  const { text } = figures;
  const separators = text.match(SEPARATOR) ?? [];
  if (separators.length === 0) {
    return { kind: "amount", amount: text };
  }
  const [separator] = separators;
  const { decimal, group } = localeSeparators(locale);
  if (separators.length > 1 || separator === undefined || (separator !== "." && separator !== decimal && separator !== ARABIC_DECIMAL)) {
    return { kind: "notation" };
  }
  // Where "." groups thousands, "2.500" reads as 2,500 as readily as 2.5.
  if (separator === group && new RegExp(`^[1-9]\\d{0,2}\\${separator}\\d{3}$`).test(text)) {
    return { kind: "notation" };
  }
  return { kind: "amount", amount: text.replace(separator, ".") };
}

/** What the text typed into a sats field says: whole digits, in any script the BTC field reads. */
export function readSatsText(typed: string): AmountReading {
  const figures = readFigures(typed);
  if (figures.kind !== "figures") {
    return figures;
  }
  const { text } = figures;
  return /^\d*$/.test(text) ? { kind: "amount", amount: text } : { kind: "notation" };
}

/** The form's BTC text written with the locale's decimal separator and no grouping. */
export function typedFromBtc(amount: string, locale: Locale): string {
  return BTC_AMOUNT_PATTERN.test(amount) ? amount.replace(".", localeSeparators(locale).decimal) : amount;
}

/** The examples the field's notation message gives: a whole amount and one with decimals, as `locale` writes them. */
export function notationExamples(locale: Locale): { readonly whole: string; readonly fraction: string } {
  return { whole: "2500", fraction: formatBtcFigure(locale, 100_000n).replace(/0+$/, "") };
}
