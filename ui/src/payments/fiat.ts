// Fiat texts in the user's locale and currency: parsing to minor units and formatting them.
import { ltrIsolate } from "../i18n/bidi";
import { localeSeparators, numberFormat } from "../i18n/numbers";
import { ARABIC_DECIMAL, GROUPING_SPACE, readFigures, SEPARATOR_CLASS } from "./btc-text";

/**
 * Why a fiat text is refused, each said in the user's language: a direction
 * character or digits of two scripts (as every amount field says), a sign,
 * no number at all, a space or separator the locale does not write numbers
 * with, grouping that is not the locale's, the group separator written where
 * the decimals start ("12,50" in English), or more decimals than the
 * currency has ("two" for a two-decimal currency, a whole amount for any
 * other).
 */
export type FiatRefusal =
  | "amountControls"
  | "amountScripts"
  | "fiatSign"
  | "fiatNumber"
  | "fiatNotation"
  | "fiatGrouping"
  | "fiatDecimalSeparator"
  | "fiatTwoDecimals"
  | "fiatZeroDecimals";

export type FiatParse = { readonly ok: true; readonly minor: bigint } | { readonly ok: false; readonly refusal: FiatRefusal };

/** The currency's number of fraction digits as the platform formats it, 2 when unknown. */
export function currencyDigits(currency: string): number {
  try {
    return numberFormat("en", { style: "currency", currency }).resolvedOptions().maximumFractionDigits ?? 2;
  } catch {
    return 2;
  }
}

export type LocaleNumber =
  | { readonly ok: true; readonly text: string }
  | { readonly ok: false; readonly refusal: "fiatNotation" | "fiatGrouping" | "fiatDecimalSeparator" };

/**
 * A number typed in `locale` (figures as `readFigures` gives them: ASCII
 * digits and separators, the Arabic decimal separator as itself) as plain
 * text with "." as its decimal point: valid group separators removed, the
 * locale's decimal separator (or ".", where it does not group, or the Arabic
 * one in any locale) turned into ".". A space is a group separator only where
 * the locale groups with one, and only a no-break one; any other space or
 * separator is refused, as the BTC field refuses it. A currency of
 * `digits` decimals says whether a lone group separator before one or two
 * digits was meant as the decimal separator.
 */
export function localeNumberText(text: string, locale: string, digits: number): LocaleNumber {
  const separators = localeSeparators(locale);
  const group = /^\s$/u.test(separators.group) ? GROUPING_SPACE : separators.group;
  const decimals = new Set([separators.decimal, ".", ARABIC_DECIMAL].filter((mark) => mark !== group));
  const characters = [...text];
  let decimalAt = -1;
  for (const [at, character] of characters.entries()) {
    const isDecimal = decimals.has(character);
    const known = isDecimal || character === group || /\d/u.test(character);
    // One decimal separator at most, and no grouping after it.
    if (!known || (decimalAt >= 0 && (isDecimal || character === group))) {
      return { ok: false, refusal: "fiatNotation" };
    }
    if (isDecimal) {
      decimalAt = at;
    }
  }
  const whole = (decimalAt < 0 ? characters : characters.slice(0, decimalAt)).join("");
  const fraction = decimalAt < 0 ? undefined : characters.slice(decimalAt + 1).join("");
  const groups = whole.split(group);
  if (groups.length > 1 && !groups.every((part, i) => (i === 0 ? /^\d{1,3}$/u : /^\d{3}$/u).test(part))) {
    // "12,50" in English: the decimals written after the group separator.
    const [before = "", after = ""] = groups;
    const decimalMeant =
      group !== GROUPING_SPACE && fraction === undefined && groups.length === 2 && /^\d*$/u.test(before) && after.length >= 1 && after.length <= digits;
    return { ok: false, refusal: decimalMeant ? "fiatDecimalSeparator" : "fiatGrouping" };
  }
  return { ok: true, text: `${groups.join("")}${fraction === undefined ? "" : `.${fraction}`}` };
}

// Anything other than digits and the separators some locale writes: a
// letter, a currency sign, a "-" between digits.
const NO_FIGURE = new RegExp(`(?!${SEPARATOR_CLASS})\\D`, "u");

/**
 * Minor units of a fiat text typed in `locale` for `currency`; its digits
 * are read as the BTC field reads them (Arabic-Indic, Persian, Devanagari
 * and full-width ones, the Arabic decimal separator), and so are its
 * direction characters, digits of two scripts and spaces refused.
 */
export function parseFiatText(text: string, locale: string, currency: string): FiatParse {
  const figures = readFigures(text);
  if (figures.kind !== "figures") {
    return { ok: false, refusal: figures.kind === "controls" ? "amountControls" : "amountScripts" };
  }
  if (/^[-+\u2212]/u.test(figures.text)) {
    return { ok: false, refusal: "fiatSign" };
  }
  if (!/\d/u.test(figures.text) || NO_FIGURE.test(figures.text)) {
    return { ok: false, refusal: "fiatNumber" };
  }
  const digits = currencyDigits(currency);
  const number = localeNumberText(figures.text, locale, digits);
  if (!number.ok) {
    return number;
  }
  const [whole = "", fraction] = number.text.split(".");
  if (fraction !== undefined && digits === 0) {
    return { ok: false, refusal: "fiatZeroDecimals" };
  }
  if (!/^(?:0|[1-9]\d*)$/u.test(whole) || fraction === "") {
    return { ok: false, refusal: "fiatNumber" };
  }
  if (fraction !== undefined && fraction.length > digits) {
    return { ok: false, refusal: digits === 2 ? "fiatTwoDecimals" : "fiatZeroDecimals" };
  }
  return { ok: true, minor: BigInt(whole) * 10n ** BigInt(digits) + BigInt((fraction ?? "").padEnd(digits, "0") || "0") };
}

/** The examples the fiat field's messages give, as `locale` writes them: a grouped whole amount, twelve and a half, its decimal separator. */
export function fiatExamples(locale: string): { readonly grouped: string; readonly fraction: string; readonly decimal: string } {
  const format = (value: number, decimals: number) =>
    numberFormat(locale, { useGrouping: true, minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(value);
  return { grouped: format(12_500, 0), fraction: format(12.5, 2), decimal: localeSeparators(locale).decimal };
}

function minorToDecimal(minor: bigint, digits: number): string {
  const sign = minor < 0n ? "-" : "";
  const magnitude = minor < 0n ? -minor : minor;
  const scale = 10n ** BigInt(digits);
  const whole = (magnitude / scale).toString();
  return digits === 0 ? `${sign}${whole}` : `${sign}${whole}.${(magnitude % scale).toString().padStart(digits, "0")}`;
}

function fiatText(minor: bigint, locale: string, currency: string, style: "currency" | "decimal"): string {
  const digits = currencyDigits(currency);
  // Intl takes a decimal string exactly, so large amounts keep every digit.
  const value = minorToDecimal(minor, digits) as unknown as number;
  return numberFormat(locale, {
    style,
    currency,
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
    useGrouping: style === "currency",
  }).format(value);
}

/**
 * Minor units in the locale's currency style with exactly the currency's
 * decimals, isolated as one unit: in Arabic "US$ 97,500.00" would otherwise
 * come apart into "$US" wherever it is placed.
 */
export function formatFiat(minor: bigint, locale: string, currency: string): string {
  return ltrIsolate(fiatText(minor, locale, currency, "currency"));
}

/** The same amount as the amount field takes it: the number alone, with the currency's decimals, ungrouped. */
export function fiatFieldText(minor: bigint, locale: string, currency: string): string {
  return fiatText(minor, locale, currency, "decimal");
}
