// Every number and date the interface formats goes through here, so that each
// locale has one digit style. The interface writes Western digits in every
// locale: amounts, addresses, block heights and BTC figures are Western
// whatever the language, and Arabic and Persian screens mixing them with
// Arabic-Indic digits read as two systems at once.
const WESTERN_DIGITS = "-u-nu-latn";

/** The locale tag Intl is given: `locale` with its digits fixed to Western ones. */
export function digitLocale(locale: string): string {
  return `${locale}${WESTERN_DIGITS}`;
}

export function numberFormat(locale: string, options?: Intl.NumberFormatOptions): Intl.NumberFormat {
  return new Intl.NumberFormat(digitLocale(locale), options);
}

export function dateTimeFormat(locale: string, options?: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat(digitLocale(locale), options);
}

/** A whole number (or bigint) grouped as `locale` groups it. */
export function formatCount(locale: string, value: number | bigint): string {
  return numberFormat(locale).format(value);
}
