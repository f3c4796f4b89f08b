// Every number, amount, percentage and date the interface writes goes through
// here, so that each locale has one way of writing them.
//
// Digits are Western in every locale: amounts, addresses, block heights and
// BTC figures are Western whatever the language, and Arabic and Persian
// screens mixing them with Arabic-Indic digits read as two systems at once.
// Dates are Gregorian in every locale for the same reason, and because the
// activity's periods are Gregorian UTC days, months and years: a Persian
// calendar label on a Gregorian month would name the wrong period.
//
// Amounts come back isolated: a figure with its unit is one unit of text
// wherever it is placed, so that in right-to-left text "0.05 BTC" never
// reads "BTC 0.05" nor "500,000 sats" "sats 500,000".
import { firstStrongIsolate, ltrIsolate } from "./bidi";
import type { Locale } from "./locales";

const LOCALE_EXTENSION = "-u-ca-gregory-nu-latn";

/** The locale tag Intl is given: `locale` with Western digits and the Gregorian calendar. */
function intlLocale(locale: string): string {
  return `${locale}${LOCALE_EXTENSION}`;
}

export function numberFormat(locale: string, options?: Intl.NumberFormatOptions): Intl.NumberFormat {
  // eslint-disable-next-line no-restricted-properties -- the one formatter
  return new Intl.NumberFormat(intlLocale(locale), options);
}

export function dateTimeFormat(locale: string, options?: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  // eslint-disable-next-line no-restricted-properties -- the one formatter
  return new Intl.DateTimeFormat(intlLocale(locale), options);
}

/** A whole number (or bigint) grouped as `locale` groups it. */
export function formatCount(locale: string, value: number | bigint): string {
  return numberFormat(locale).format(value);
}

export interface Separators {
  readonly decimal: string;
  readonly group: string;
}

/** The separators the locale uses when it writes 12345.6. */
export function localeSeparators(locale: string): Separators {
  const parts = numberFormat(locale, { useGrouping: true }).formatToParts(12345.6);
  return {
    decimal: parts.find((part) => part.type === "decimal")?.value ?? ".",
    group: parts.find((part) => part.type === "group")?.value ?? ",",
  };
}

const SATS_PER_BTC = 100_000_000n;

/**
 * A BTC figure of `sats`: 8 decimals (or down to `minimumDecimals` where
 * the rest are zeros) after the locale's decimal separator, never grouped
 * (the way a BTC field reads it back), a sign only when negative. Not
 * isolated: for a field or a chart axis.
 */
export function formatBtcFigure(locale: string, sats: bigint, minimumDecimals = 8): string {
  const sign = sats < 0n ? "-" : "";
  const magnitude = sats < 0n ? -sats : sats;
  const digits = (magnitude % SATS_PER_BTC).toString().padStart(8, "0");
  let kept = 8;
  while (kept > minimumDecimals && digits[kept - 1] === "0") {
    kept -= 1;
  }
  const fraction = kept === 0 ? "" : `${localeSeparators(locale).decimal}${digits.slice(0, kept)}`;
  return `${sign}${(magnitude / SATS_PER_BTC).toString()}${fraction}`;
}

/** "0,00149436 BTC" for 149436 sats in German; `signed` writes "+" before a positive amount too. */
export function formatBtc(locale: string, sats: bigint, signed = false, minimumDecimals = 8): string {
  const sign = signed && sats >= 0n ? "+" : "";
  return ltrIsolate(`${sign}${formatBtcFigure(locale, sats, minimumDecimals)} BTC`);
}

/**
 * A BTC amount the service gives as a number, to the satoshi: at least
 * `minimumDecimals` and at most 8 decimals, as `formatBtc` writes it.
 */
export function formatBtcNumber(locale: string, btc: number, minimumDecimals = 8, signed = false): string {
  const sats = Number.isFinite(btc) ? BigInt(Math.round(btc * 1e8)) : 0n;
  return formatBtc(locale, sats, signed, minimumDecimals);
}

// The word for satoshis in each locale; a locale not named here writes "sats".
const SATS_WORDS: Partial<Readonly<Record<Locale, string>>> = {
  de: "Sats",
  ru: "сат",
  tr: "sat",
  pl: "sat",
  fa: "ساتوشی",
  "zh-CN": "聪",
  ar: "ساتوشي",
};

/** The locale's word for satoshis, as a unit label. */
export function satsUnit(locale: string): string {
  return SATS_WORDS[locale as Locale] ?? "sats";
}

/**
 * Figures already written (one amount, or a range) followed by the locale's
 * word for sats, isolated as one unit. Digits and their separators keep
 * their order in either direction, so the figures need no isolate of their
 * own; right to left, a range reads from its first figure.
 */
export function withSatsUnit(locale: string, figures: string): string {
  return firstStrongIsolate(`${figures} ${satsUnit(locale)}`);
}

/** "500,000 sats" in the locale's grouping and word; a text that is no whole number is shown as it is, isolated. */
export function formatSats(locale: string, sats: bigint | string): string {
  const value = typeof sats === "bigint" ? sats : /^-?\d{1,30}$/.test(sats) ? BigInt(sats) : undefined;
  return withSatsUnit(locale, value === undefined ? String(sats) : formatCount(locale, value));
}

export interface PercentDigits {
  readonly minimum: number;
  readonly maximum: number;
}

/** `percent` (0.5 for half a percent) as the locale writes a percentage, isolated. */
export function formatPercent(locale: string, percent: number, digits: PercentDigits = { minimum: 0, maximum: 2 }): string {
  const text = numberFormat(locale, {
    style: "percent",
    minimumFractionDigits: digits.minimum,
    maximumFractionDigits: digits.maximum,
  }).format(percent / 100);
  return ltrIsolate(text);
}

// Intl writes at most 20 decimals in every engine the interface runs in.
const MAX_PERCENT_DECIMALS = 20;

/**
 * A share of a whole (`percent` of it, 0.5 for half a percent) with at most
 * `maximumDecimals` decimals, or as many more as it takes for a share above
 * zero not to read as 0 %. Isolated, as `formatPercent` writes it.
 */
export function formatShare(locale: string, percent: number, maximumDecimals: number): string {
  let decimals = maximumDecimals;
  while (percent > 0 && decimals < MAX_PERCENT_DECIMALS && Math.round(percent * 10 ** decimals) === 0) {
    decimals += 1;
  }
  return formatPercent(locale, percent, { minimum: 0, maximum: decimals });
}

/** A point in time as `options` ask, in the interface locale. */
export function formatDateTime(locale: string, time: Date | number, options: Intl.DateTimeFormatOptions): string {
  return dateTimeFormat(locale, options).format(time);
}
