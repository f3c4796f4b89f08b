// BTC amounts as the user types them: in the interface locale's way of
// writing numbers ("0,001" in German), held by the form as a plain BTC text.
import type { Locale } from "../i18n";
import { BTC_AMOUNT_PATTERN } from "../payments/amounts";
import { localeNumberText, localeSeparators } from "../payments/fiat";

// Persian and Arabic-Indic digits read as the digits they are.
const EASTERN_DIGITS = /[\u06f0-\u06f9\u0660-\u0669]/gu;

// The Arabic decimal separator a Persian or Arabic keyboard types, read as the
// locale's own, whatever digit style the interface writes.
const ARABIC_DECIMAL = /\u066b/gu;

function asciiDigits(text: string, locale: Locale): string {
  return text
    .replace(EASTERN_DIGITS, (digit) => String((digit.codePointAt(0) ?? 0) % 16))
    .replace(ARABIC_DECIMAL, localeSeparators(locale).decimal);
}

/**
 * The BTC text the form holds for what was typed: read by the locale's
 * separators; a text that cannot be read stays as typed, so that the form's
 * rules name what is wrong with it.
 */
export function btcFromTyped(typed: string, locale: Locale): string {
  const text = asciiDigits(typed.trim(), locale);
  const number = localeNumberText(text, locale);
  return number.ok ? number.text : text;
}

/** The form's BTC text written with the locale's decimal separator and no grouping. */
export function typedFromBtc(amount: string, locale: Locale): string {
  return BTC_AMOUNT_PATTERN.test(amount) ? amount.replace(".", localeSeparators(locale).decimal) : amount;
}
