// Fiat texts in the user's locale and currency: parsing to minor units and formatting them.
import { ltrIsolate } from "../i18n/bidi";
import { localeSeparators, numberFormat } from "../i18n/numbers";
import { asciiFigures } from "./btc-text";

/**
 * Why a fiat text is refused: its grouping is not the locale's, or it is no
 * amount of the currency's decimals ("two" for a two-decimal currency,
 * "zero" for any other). The field says so in the user's language.
 */
export type FiatRefusal = "fiatGrouping" | "fiatTwoDecimals" | "fiatZeroDecimals";

export type FiatParse = { readonly ok: true; readonly minor: bigint } | { readonly ok: false; readonly refusal: FiatRefusal };

/** The currency's number of fraction digits as the platform formats it, 2 when unknown. */
export function currencyDigits(currency: string): number {
  try {
    return numberFormat("en", { style: "currency", currency }).resolvedOptions().maximumFractionDigits ?? 2;
  } catch {
    return 2;
  }
}

const SPACES = /[\s\u00a0\u202f]/gu;

export type LocaleNumber = { readonly ok: true; readonly text: string } | { readonly ok: false; readonly refusal: "fiatGrouping" };

/**
 * A number typed in `locale` as plain text with "." as its decimal point:
 * white space and valid group separators removed, the locale's decimal
 * separator turned into ".". The digits themselves are left to the caller.
 */
export function localeNumberText(text: string, locale: string): LocaleNumber {
  const { decimal, group } = localeSeparators(locale);
  const compact = text.replace(SPACES, "");
  const isSpaceGroup = group.replace(SPACES, "") === "";
  if (!isSpaceGroup && compact.includes(group)) {
    const whole = compact.split(decimal)[0] ?? "";
    const groups = whole.split(group);
    const valid = groups.every((part, i) => (i === 0 ? /^\d{1,3}$/ : /^\d{3}$/).test(part));
    if (!valid) {
      return { ok: false, refusal: "fiatGrouping" };
    }
  }
  return { ok: true, text: (isSpaceGroup ? compact : compact.split(group).join("")).split(decimal).join(".") };
}

/**
 * Minor units of a fiat text typed in `locale` for `currency`; its digits
 * are read as the BTC field reads them (Arabic-Indic, Persian, Devanagari
 * and full-width ones, the Arabic decimal separator).
 */
export function parseFiatText(text: string, locale: string, currency: string): FiatParse {
  const digits = currencyDigits(currency);
  const number = localeNumberText(asciiFigures(text), locale);
  if (!number.ok) {
    return number;
  }
  const plain = number.text;
  const pattern = digits === 0 ? /^(?:0|[1-9]\d*)$/ : new RegExp(`^(?:0|[1-9]\\d*)(?:\\.\\d{1,${String(digits)}})?$`);
  if (!pattern.test(plain)) {
    return { ok: false, refusal: digits === 2 ? "fiatTwoDecimals" : "fiatZeroDecimals" };
  }
  const [whole = "0", fraction = ""] = plain.split(".");
  return { ok: true, minor: BigInt(whole) * 10n ** BigInt(digits) + BigInt(fraction.padEnd(digits, "0") || "0") };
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
