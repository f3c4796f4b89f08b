import { describe, expect, it } from "vitest";

import type { PeriodUnit } from "./utc-periods";
import { civilFromDays, daysFromCivil, periodKey, periodOfKey, periodOfText } from "./utc-periods";

const UNITS: readonly PeriodUnit[] = ["hour", "day", "year"];
const LENGTH: Readonly<Record<PeriodUnit, number>> = { hour: 13, day: 10, year: 4 };

/** What the key of a time text is by its definition: the UTC ISO time of that moment, cut. */
function keyByDate(text: string, unit: PeriodUnit): string | undefined {
  const time = Date.parse(text);
  return Number.isNaN(time) ? undefined : new Date(time).toISOString().slice(0, LENGTH[unit]);
}

function keyOf(text: string, unit: PeriodUnit): string | undefined {
  const period = periodOfText(text, unit);
  return period === undefined ? undefined : periodKey(period, unit);
}

describe("UTC periods", () => {
  it("count days as the calendar does, across leap years and centuries", () => {
    const wrong: number[] = [];
    for (let day = daysFromCivil(1899, 12, 1); day <= daysFromCivil(2101, 3, 1); day += 1) {
      const date = new Date(day * 86_400_000);
      const civil = civilFromDays(day);
      if (
        civil !== date.getUTCFullYear() * 10_000 + (date.getUTCMonth() + 1) * 100 + date.getUTCDate() ||
        daysFromCivil(Math.floor(civil / 10_000), Math.floor(civil / 100) % 100, civil % 100) !== day
      ) {
        wrong.push(day);
      }
    }
    expect(wrong).toEqual([]);
    expect(daysFromCivil(1970, 1, 1)).toBe(0);
  });

  it.each([
    // [time text, hour key, day key, year key]
    ["2027-03-31T00:30:00Z", "2027-03-31T00", "2027-03-31", "2027"],
    ["2027-01-31T23:59:59.999Z", "2027-01-31T23", "2027-01-31", "2027"],
    ["2027-02-01T00:00:00Z", "2027-02-01T00", "2027-02-01", "2027"],
    ["2027-04-30T23:00:00Z", "2027-04-30T23", "2027-04-30", "2027"],
    ["2024-02-29T12:00:00Z", "2024-02-29T12", "2024-02-29", "2024"],
    ["2000-02-29T05:00:00Z", "2000-02-29T05", "2000-02-29", "2000"],
    ["2026-12-31T23:59:59Z", "2026-12-31T23", "2026-12-31", "2026"],
    ["2027-01-01T00:00:00.000000001Z", "2027-01-01T00", "2027-01-01", "2027"],
    ["1969-12-31T23:59:59Z", "1969-12-31T23", "1969-12-31", "1969"],
    ["0000-01-01T00:00:00Z", "0000-01-01T00", "0000-01-01", "0000"],
    ["9999-12-31T23:59:59.999Z", "9999-12-31T23", "9999-12-31", "9999"],
    // Not the canonical form: read by the date parser, keyed in UTC.
    ["2027-01-01T00:30:00+01:00", "2026-12-31T23", "2026-12-31", "2026"],
    ["2027-03-31T00:30:00.5Z", "2027-03-31T00", "2027-03-31", "2027"],
    ["2027-03-31T00:30Z", "2027-03-31T00", "2027-03-31", "2027"],
    // No time at all.
    ["2027-13-01T00:00:00Z", undefined, undefined, undefined],
    ["2027-03-31T23:60:00Z", undefined, undefined, undefined],
    ["yesterday", undefined, undefined, undefined],
    ["", undefined, undefined, undefined],
  ] as const)("%s", (text, hour, day, year) => {
    expect([keyOf(text, "hour"), keyOf(text, "day"), keyOf(text, "year")]).toEqual([hour, day, year]);
  });

  it("give the key of the moment the text names, wherever the engine reads a calendar overflow", () => {
    for (const text of ["2023-02-29T10:00:00Z", "1900-02-29T10:00:00Z", "2027-04-31T00:00:00Z", "2027-01-01T24:00:00Z", "+010000-01-01T00:00:00Z", "-000001-06-01T00:00:00Z"]) {
      for (const unit of UNITS) {
        expect(keyOf(text, unit)).toBe(keyByDate(text, unit));
      }
    }
  });

  it("read every key back as its period", () => {
    for (const unit of UNITS) {
      for (const text of ["2024-02-29T23:00:00Z", "2026-12-31T23:00:00Z", "0001-01-01T00:00:00Z"]) {
        const period = periodOfText(text, unit);
        expect(period).toBeDefined();
        expect(periodOfKey(periodKey(period ?? 0, unit), unit)).toBe(period);
      }
      expect(periodOfKey("2027-03-31T00:30", unit)).toBeUndefined();
    }
  });
});
