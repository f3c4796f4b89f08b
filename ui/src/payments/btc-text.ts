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
// and would hold 105.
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

// Arabic-Indic, Persian and Devanagari digits read as the digits they are
// (full-width ones become ASCII digits by compatibility normalisation).
const DIGIT_ZEROS = [0x0660, 0x06f0, 0x0966] as const;
const SCRIPT_DIGITS = /[\u0660-\u0669\u06f0-\u06f9\u0966-\u096f]/gu;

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
const NO_BREAK_SPACES = /[\u00a0\u202f]/u;

/**
 * Whatever separates digits in some locale: points, commas, apostrophes, the
 * Arabic decimal and thousands separators and every kind of space. Every
 * amount reader judges its separators among these.
 */
export const SEPARATOR_CLASS = "[.,'\u2019\u066b\u066c\\s\u00a0\u202f]";
const SEPARATOR = new RegExp(SEPARATOR_CLASS, "gu");

const DECIMAL_DIGIT = /^\p{Nd}$/u;

/**
 * Which set of ten digits `character` belongs to, named by its zero's code
 * point; undefined for anything that is no digit. Digits that compatibility
 * normalisation turns into ASCII ones (full-width, mathematical) are a set
 * of their own, as are those of every other script.
 */
function digitSet(character: string): number | undefined {
  const code = character.codePointAt(0) ?? 0;
  const compatible = character.normalize("NFKC");
  if (/^[0-9]$/u.test(compatible)) {
    return code - (compatible.charCodeAt(0) - 0x30);
  }
  if (!DECIMAL_DIGIT.test(character)) {
    return undefined;
  }
  // A script writes its ten digits in one run, from zero.
  let zero = code;
  while (zero > code - 9 && DECIMAL_DIGIT.test(String.fromCodePoint(zero - 1))) {
    zero -= 1;
  }
  return zero;
}

function asciiDigit(digit: string): string {
  const code = digit.codePointAt(0) ?? 0;
  const zero = DIGIT_ZEROS.find((start) => code >= start && code <= start + 9) ?? code;
  return String(code - zero);
}

/** A typed amount as plain figures, or why no amount field reads it. */
export type Figures = { readonly kind: "figures"; readonly text: string } | { readonly kind: "controls" } | { readonly kind: "scripts" };

/**
 * The typed text as plain ASCII figures: trimmed, compatibility-normalised
 * (full-width 0, full stop, 5 is "0.5"), other scripts' digits written as ASCII, the Arabic
 * decimal separator kept as `ARABIC_DECIMAL` for each reader to take as the
 * decimal point, the no-break spaces kept as `GROUPING_SPACE` (any other
 * space becomes " "). A direction character or digits of two scripts give
 * no figures. Every amount field reads its text through this, fiat ones too.
 */
export function readFigures(typed: string): Figures {
  if (hasBidiControl(typed)) {
    return { kind: "controls" };
  }
  const sets = new Set([...typed].map(digitSet).filter((set) => set !== undefined));
  if (sets.size > 1) {
    return { kind: "scripts" };
  }
  const text = typed
    .trim()
    .split(NO_BREAK_SPACES)
    .map((part) => part.normalize("NFKC"))
    .join(GROUPING_SPACE)
    .replace(SCRIPT_DIGITS, asciiDigit);
  return { kind: "figures", text };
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
