import { describe, expect, it } from "vitest";

import { btcTextToSats, fiatMinorToSats, INVALID_CONVERSION, satsToBtcText, satsToFiatMinor } from "./amounts";
import { fiatFieldText, formatFiat, parseFiatText } from "./fiat";
import { ENGLISH_SEND_FORM_TEXTS as T, sendFormSchema } from "./send-form-schema";

describe("BTC texts and satoshis", () => {
  it.each([
    ["0.00000001", 1n],
    ["1", 100_000_000n],
    ["21000000", 2_100_000_000_000_000n],
    ["12.5", 1_250_000_000n],
    ["0.000000001", undefined],
    ["01", undefined],
    [".5", undefined],
    ["1.", undefined],
    ["-1", undefined],
  ])("%s", (text, sats) => {
    expect(btcTextToSats(text)).toBe(sats);
  });

  it("write 8 decimals whatever the size", () => {
    expect(satsToBtcText(1n)).toBe("0.00000001");
    expect(satsToBtcText(-1500n)).toBe("-0.00001500");
    expect(satsToBtcText(2_100_000_000_000_000n)).toBe("21000000.00000000");
  });
});

describe("fiat conversions", () => {
  it.each([
    [1n, 5_000_000_000n, 50n],
    [1n, 49_999_999n, 0n],
    [1n, 50_000_000n, 1n],
    [100_000_000n, 6_500_000n, 6_500_000n],
  ])("%i sats at %i gives %i minor units", (sats, rate, minor) => {
    expect(satsToFiatMinor(sats, rate)).toBe(minor);
  });

  it("turn minor units back into sats, halves up", () => {
    expect(fiatMinorToSats(6_500_000n, 6_500_000n)).toBe(100_000_000n);
    expect(fiatMinorToSats(1n, 3n)).toBe(33_333_333n);
  });

  it.each([
    [-1n, 1n],
    [1n, 0n],
    [1n, -5n],
  ])("refuse %i at rate %i", (amount, rate) => {
    expect(() => satsToFiatMinor(amount, rate)).toThrow(INVALID_CONVERSION);
    expect(() => fiatMinorToSats(amount, rate)).toThrow(INVALID_CONVERSION);
  });
});

describe("fiat texts", () => {
  const GROUPING = { ok: false, refusal: "fiatGrouping" } as const;
  const TWO_DECIMALS = { ok: false, refusal: "fiatTwoDecimals" } as const;
  const ZERO_DECIMALS = { ok: false, refusal: "fiatZeroDecimals" } as const;
  const refused = (refusal: string) => ({ ok: false, refusal }) as const;

  it.each([
    ["de-DE", "EUR", "1.234,56", { ok: true, minor: 123_456n }],
    // A lone group separator before the decimals was meant as the decimal separator.
    ["de-DE", "EUR", "12.34", refused("fiatDecimalSeparator")],
    ["de-DE", "EUR", "1234,5", { ok: true, minor: 123_450n }],
    ["de-DE", "EUR", "12,345", TWO_DECIMALS],
    ["en-US", "USD", "1,234.56", { ok: true, minor: 123_456n }],
    ["en-US", "USD", "12,34", refused("fiatDecimalSeparator")],
    ["en-US", "USD", "12,50", refused("fiatDecimalSeparator")],
    ["en-US", "JPY", "12,50", GROUPING],
    ["en-US", "USD", "12,345,6", GROUPING],
    ["en-US", "USD", "1,23,4", GROUPING],
    ["en-US", "USD", "1.234", TWO_DECIMALS],
    ["en-US", "USD", "12.345", TWO_DECIMALS],
    // Each fault its own reason: no number, a sign, a separator the locale does not write.
    ["en-US", "USD", "007", refused("fiatNumber")],
    ["en-US", "USD", ".5", refused("fiatNumber")],
    ["en-US", "USD", "5.", refused("fiatNumber")],
    ["en-US", "USD", "", refused("fiatNumber")],
    ["en-US", "USD", "abc", refused("fiatNumber")],
    ["en-US", "USD", "$5", refused("fiatNumber")],
    ["en-US", "USD", "5-3", refused("fiatNumber")],
    ["en-US", "USD", "-5", refused("fiatSign")],
    ["en-US", "USD", "+5", refused("fiatSign")],
    ["en-US", "USD", "\u22125", refused("fiatSign")],
    ["en-US", "USD", "1.2.3", refused("fiatNotation")],
    ["en-US", "USD", "1.234,5", refused("fiatNotation")],
    ["en-US", "USD", "1'234", refused("fiatNotation")],
    ["en-US", "JPY", "100.5", ZERO_DECIMALS],
    ["en-US", "KRW", "100.5", ZERO_DECIMALS],
    ["en-US", "JPY", "1,000", { ok: true, minor: 1000n }],
    // A space is a group separator only where the locale groups with one,
    // only a no-break one and only between groups of three; any other space
    // inside an amount is refused, as the BTC field refuses it.
    ["fr-FR", "EUR", "1\u202f234,56", { ok: true, minor: 123_456n }],
    ["fr", "EUR", "1\u00a0234,56", { ok: true, minor: 123_456n }],
    ["fr-CA", "CAD", "1\u00a0234\u00a0567", { ok: true, minor: 123_456_700n }],
    ["fr", "EUR", "\u0661\u202f\u0662\u0665\u0660", { ok: true, minor: 125_000n }],
    ["fr", "EUR", " 12,5 ", { ok: true, minor: 1250n }],
    ["fr", "EUR", "1 234,56", refused("fiatNotation")],
    ["fr", "EUR", "12\u202f34", GROUPING],
    ["fr", "EUR", "1234\u202f,5", GROUPING],
    ["fr", "EUR", "\u0661\u0662\u202f\u066b\u0665", GROUPING],
    ["fr", "EUR", "1,5\u202f0", refused("fiatNotation")],
    ["fr", "EUR", "\u0661 \u0665\u0660", refused("fiatNotation")],
    ["en-US", "USD", "1 50", refused("fiatNotation")],
    ["en-US", "USD", "1\u202f250", refused("fiatNotation")],
    ["en-US", "USD", "\u0661 \u0665\u0660", refused("fiatNotation")],
    ["en-US", "USD", "\u0661\u0662 \u066b\u0665", refused("fiatNotation")],
    ["ar", "USD", "\u0661 \u0665\u0660", refused("fiatNotation")],
    ["ar", "USD", "\u0661\u2009\u0665\u0660", refused("fiatNotation")],
    ["ar", "USD", "\u0661\u3000\u0665\u0660", refused("fiatNotation")],
    ["ar", "USD", "\u0661\u0662\u3000\u066b\u0665", refused("fiatNotation")],
    // The Arabic thousands separator is no separator of the interface's Arabic or Persian numbers.
    ["ar", "USD", "\u0661\u066c\u0662\u0663\u0664", refused("fiatNotation")],
    ["fa", "USD", "\u06f1\u066c\u06f2\u06f3\u06f4", refused("fiatNotation")],
    // Digits of two scripts, which look alike (an Arabic-Indic zero reads as a dot) or are drawn in another order.
    ["en-US", "USD", "1\u06605", refused("amountScripts")],
    ["ar", "USD", "\u0661\u06f2", refused("amountScripts")],
    ["ja", "JPY", "１0", refused("amountScripts")],
    ["en-US", "USD", "\u202e100", refused("amountControls")],
    // Digits as the BTC field reads them: Arabic-Indic and Persian ones with
    // the Arabic decimal separator, Devanagari and full-width ones.
    ["ar", "USD", "\u0661\u0662\u066b\u0665", { ok: true, minor: 1250n }],
    ["ar", "USD", "\u0661,\u0662\u0663\u0664.\u0665\u0666", { ok: true, minor: 123_456n }],
    ["ar", "USD", "\u0661\u0662\u066b\u0663\u0664\u0665", TWO_DECIMALS],
    ["fa", "EUR", "\u06f1\u06f0\u06f0", { ok: true, minor: 10_000n }],
    ["fa", "JPY", "\u06f1\u06f0\u06f0\u066b\u06f5", ZERO_DECIMALS],
    // The Arabic decimal separator starts the decimals in every locale, those
    // that group with "." included: twelve and a half is never 12,500.
    ["de", "EUR", "\u0661\u0662\u066b\u0665", { ok: true, minor: 1250n }],
    ["de", "EUR", "\u0661\u0662\u066b\u0665\u0660\u0660", TWO_DECIMALS],
    ["es", "EUR", "12\u066b50", { ok: true, minor: 1250n }],
    ["tr", "TRY", "\u0661.\u0662\u0663\u0664\u066b\u0665", { ok: true, minor: 123_450n }],
    ["de", "EUR", "\u0661\u066b\u0662\u0665\u0660\u066b\u0665", refused("fiatNotation")],
    ["de", "JPY", "\u0661\u0662\u066b\u0665\u0660\u0660", ZERO_DECIMALS],
    ["hi", "INR", "\u0967,\u0968\u0966\u0966", { ok: true, minor: 120_000n }],
    ["ja", "JPY", "１，０００", { ok: true, minor: 1000n }],
  ] as const)("%s %s %j", (locale, currency, text, expected) => {
    expect(parseFiatText(text, locale, currency)).toEqual(expected);
  });

  // For display isolated as one unit; for the amount field the number alone.
  it.each([
    ["en-US", "USD", 123_456n, "\u2066$1,234.56\u2069", "1234.56"],
    ["en-US", "JPY", 1000n, "\u2066¥1,000\u2069", "1000"],
    ["de", "EUR", 123_456n, "\u20661.234,56\u00a0€\u2069", "1234,56"],
  ] as const)("format minor units in %s %s with the currency's decimals", (locale, currency, minor, shown, field) => {
    expect(formatFiat(minor, locale, currency)).toBe(shown);
    expect(fiatFieldText(minor, locale, currency)).toBe(field);
  });
});

describe("the Send form's validator", () => {
  const schema = sendFormSchema(T);
  const base = { transferType: "bitcoin", amount: "0.1", recipient: "bc1q", feeTierId: undefined };

  it.each([
    ["a good form", {}, undefined],
    ["0.000000001", { amount: "0.000000001" }, T.amountPattern],
    ["zero", { amount: "0" }, T.amountTooSmall],
    ["above the supply", { amount: "21000000.00000001" }, T.amountTooLarge],
    ["no recipient", { recipient: "" }, T.recipientRequired],
    ["a right-to-left mark", { recipient: "bc1\u200fq" }, T.bidiControls],
    ["an isolate", { recipient: "\u2067bc1q" }, T.bidiControls],
    ["an override", { recipient: "bc1q\u202e" }, T.bidiControls],
    ["the Arabic letter mark", { recipient: "bc1\u061cq" }, T.bidiControls],
    ["a deprecated format character", { recipient: "bc1\u206fq" }, T.bidiControls],
    ["a joiner is no direction character", { recipient: "bc1\u200dq" }, undefined],
  ])("%s", (_name, change, message) => {
    const result = schema.safeParse({ ...base, ...change });
    expect(result.success ? undefined : result.error.issues[0]?.message).toBe(message);
  });
});
