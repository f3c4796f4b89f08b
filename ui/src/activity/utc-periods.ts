// UTC calendar arithmetic for the analytics buckets, on whole numbers: the
// period a time falls in (hour, day or year, counted from 1970) read straight
// from the service's time text or from epoch milliseconds, and the period's
// key text. Grouping tens of thousands of entries then makes no Date object
// and no text per entry, only one key text per bucket.

export type PeriodUnit = "hour" | "day" | "year";

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
/** The last time a Date can hold, either side of 1970. */
const TIME_LIMIT = 8.64e15;
const KEY_LENGTH: Readonly<Record<PeriodUnit, number>> = { hour: 13, day: 10, year: 4 };

/** Days from 1970-01-01 to a proleptic Gregorian date (month 1–12); any year. */
export function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * ((month + 9) % 12) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146_097 + dayOfEra - 719_468;
}

/** The date of a day number as year × 10,000 + month × 100 + day (month 1–12), so no object is made. */
export function civilFromDays(days: number): number {
  const z = days + 719_468;
  const era = Math.floor(z / 146_097);
  const dayOfEra = z - era * 146_097;
  const yearOfEra = Math.floor(
    (dayOfEra - Math.floor(dayOfEra / 1460) + Math.floor(dayOfEra / 36_524) - Math.floor(dayOfEra / 146_096)) / 365,
  );
  const dayOfYear = dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const shifted = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * shifted + 2) / 5) + 1;
  const month = shifted < 10 ? shifted + 3 : shifted - 9;
  return (yearOfEra + era * 400 + (month <= 2 ? 1 : 0)) * 10_000 + month * 100 + day;
}

const isLeap = (year: number) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;

function daysInMonth(year: number, month: number): number {
  if (month === 2) {
    return isLeap(year) ? 29 : 28;
  }
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** The number of `count` decimal digits at `at`, or -1 where one is not a digit. */
function digitsAt(text: string, at: number, count: number): number {
  let value = 0;
  for (let i = at; i < at + count; i += 1) {
    const digit = text.charCodeAt(i) - 48;
    if (digit < 0 || digit > 9) {
      return -1;
    }
    value = value * 10 + digit;
  }
  return value;
}

/** The period of a time in epoch milliseconds. */
export function periodOfTime(time: number, unit: PeriodUnit): number {
  if (unit === "hour") {
    return Math.floor(time / HOUR_MS);
  }
  const days = Math.floor(time / DAY_MS);
  return unit === "day" ? days : Math.floor(civilFromDays(days) / 10_000);
}

/**
 * The period of the service's canonical UTC text ("YYYY-MM-DDTHH:MM:SSZ",
 * optionally with 1 to 9 decimals of the second) naming a real calendar
 * time; undefined for any other text.
 */
function periodOfCanonical(text: string, unit: PeriodUnit): number | undefined {
  const length = text.length;
  if (length < 20 || length > 30 || text.charCodeAt(length - 1) !== 90 /* Z */) {
    return undefined;
  }
  if (length > 20 && (length === 21 || text.charCodeAt(19) !== 46 /* . */ || digitsAt(text, 20, length - 21) < 0)) {
    return undefined;
  }
  if (text[4] !== "-" || text[7] !== "-" || text[10] !== "T" || text[13] !== ":" || text[16] !== ":") {
    return undefined;
  }
  const year = digitsAt(text, 0, 4);
  const month = digitsAt(text, 5, 2);
  const day = digitsAt(text, 8, 2);
  const hour = digitsAt(text, 11, 2);
  const minute = digitsAt(text, 14, 2);
  const second = digitsAt(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
    return undefined;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return undefined;
  }
  if (unit === "year") {
    return year;
  }
  const days = daysFromCivil(year, month, day);
  return unit === "day" ? days : days * 24 + hour;
}

/**
 * The period of a time text: the canonical form read directly, anything
 * else through the engine's date parser; undefined when it names no time.
 */
export function periodOfText(text: string | undefined, unit: PeriodUnit): number | undefined {
  if (text === undefined) {
    return undefined;
  }
  const period = periodOfCanonical(text, unit);
  if (period !== undefined) {
    return period;
  }
  const time = Date.parse(text);
  return Number.isNaN(time) ? undefined : periodOfTime(time, unit);
}

/** What a key of each unit leaves out of the canonical time text. */
const KEY_REST: Readonly<Record<PeriodUnit, string>> = { hour: ":00:00Z", day: "T00:00:00Z", year: "-01-01T00:00:00Z" };

/** The period a key of `unit` names (the inverse of `periodKey` for years 0–9999); undefined for any other text. */
export function periodOfKey(key: string, unit: PeriodUnit): number | undefined {
  return key.length === KEY_LENGTH[unit] ? periodOfCanonical(key + KEY_REST[unit], unit) : undefined;
}

const digit = (n: number) => 48 + n;

/**
 * The key text of a date (year 0–9999) and hour, made in one piece: a text
 * joined from parts is kept as a tree of its parts, which costs tens of
 * thousands of buckets dearly.
 */
function keyText(year: number, month: number, day: number, hour: number, unit: PeriodUnit): string {
  const y0 = digit(Math.floor(year / 1000));
  const y1 = digit(Math.floor(year / 100) % 10);
  const y2 = digit(Math.floor(year / 10) % 10);
  const y3 = digit(year % 10);
  if (unit === "year") {
    return String.fromCharCode(y0, y1, y2, y3);
  }
  const m0 = digit(Math.floor(month / 10));
  const m1 = digit(month % 10);
  const d0 = digit(Math.floor(day / 10));
  const d1 = digit(day % 10);
  if (unit === "day") {
    return String.fromCharCode(y0, y1, y2, y3, 45, m0, m1, 45, d0, d1);
  }
  return String.fromCharCode(y0, y1, y2, y3, 45, m0, m1, 45, d0, d1, 84, digit(Math.floor(hour / 10)), digit(hour % 10));
}

/** The first millisecond of a period. */
function periodStart(period: number, unit: PeriodUnit): number {
  if (unit === "hour") {
    return period * HOUR_MS;
  }
  return (unit === "day" ? period : daysFromCivil(period, 1, 1)) * DAY_MS;
}

/**
 * A period's key: its UTC ISO 8601 time cut to 13 (hour), 10 (day) or 4
 * (year) characters. Years outside 0–9999 take the ISO form's signed
 * six-digit year, cut the same way.
 */
export function periodKey(period: number, unit: PeriodUnit): string {
  const start = periodStart(period, unit);
  const days = Math.floor(start / DAY_MS);
  const date = civilFromDays(days);
  const year = Math.floor(date / 10_000);
  if (year < 0 || year > 9999) {
    return new Date(Math.min(TIME_LIMIT, Math.max(-TIME_LIMIT, start))).toISOString().slice(0, KEY_LENGTH[unit]);
  }
  const hour = unit === "hour" ? period - days * 24 : 0;
  return keyText(year, Math.floor(date / 100) % 100, date % 100, hour, unit);
}
