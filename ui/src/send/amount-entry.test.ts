import { describe, expect, it } from "vitest";

import type { MarketRate } from "../payments/rates";
import { fiatRefusal } from "./amount-entry";
import { formFeedback } from "./form-feedback";
import { amountMessageText } from "./texts/form-texts";

const USD: MarketRate = { currency: "USD", rateMinorPerBtc: "6500000", timestamp: "2024-01-01T00:00:00Z", stale: false };
const JPY: MarketRate = { currency: "JPY", rateMinorPerBtc: "9500000", timestamp: "2024-01-01T00:00:00Z", stale: false };

describe("the fiat amount field", () => {
  // Why a typed fiat text holds no amount: never the BTC field's pattern,
  // since the user is writing money in a currency.
  it.each<[string, string, string, MarketRate | undefined, ReturnType<typeof fiatRefusal>]>([
    ["en-US", "USD", "12.34", USD, null],
    ["en-US", "USD", "1,234.5", USD, null],
    ["en-US", "USD", "12.345", USD, "fiatTwoDecimals"],
    ["en-US", "USD", "1,23,4", USD, "fiatGrouping"],
    ["en-US", "USD", "12,5", USD, "fiatGrouping"],
    ["en-US", "USD", "", USD, "fiatTwoDecimals"],
    ["en-US", "USD", "ten", USD, "fiatTwoDecimals"],
    ["en-US", "JPY", "100.5", JPY, "fiatZeroDecimals"],
    ["en-US", "JPY", "100", JPY, null],
    ["de", "USD", "12,345", USD, "fiatTwoDecimals"],
    ["de", "USD", "1.234,50", USD, null],
    ["de", "USD", "12.5", USD, "fiatGrouping"],
    ["ar", "USD", "\u0661\u0660\u0660\u066b\u0665", USD, null],
    ["fa", "USD", "\u06f1\u06f0\u06f0", USD, null],
    ["en-US", "USD", "\u202e100", USD, "amountControls"],
    ["en-US", "USD", "100", undefined, "fiatNoRate"],
    ["en-US", "USD", "100", { ...USD, rateMinorPerBtc: "0" }, "fiatNoRate"],
  ])("%s %s %j", (locale, currency, text, rate, refusal) => {
    expect(fiatRefusal(text, locale, currency, rate)).toBe(refusal);
  });

  // The refusal is the field's message in place of the schema's, in the user's language.
  it.each([
    ["en-US", "fiatGrouping", "Use valid locale grouping"],
    ["en-US", "fiatTwoDecimals", "Use a fiat amount with at most two decimals"],
    ["en-US", "fiatZeroDecimals", "Use a fiat amount with at most zero decimals"],
    ["de", "fiatTwoDecimals", "Geben Sie einen Betrag mit höchstens zwei Nachkommastellen ein"],
  ] as const)("%s says %s", (locale, amountRefusal, text) => {
    const feedback = formFeedback({ transferType: "private", recipient: "", amount: "", network: undefined, spendableSats: undefined, amountRefusal });
    expect(feedback.amount).toEqual({ key: amountRefusal });
    expect(amountMessageText({ key: amountRefusal }, locale)).toBe(text);
  });
});
