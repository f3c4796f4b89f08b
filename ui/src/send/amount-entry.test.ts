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
    ["en-US", "USD", "12,5", USD, "fiatDecimalSeparator"],
    ["en-US", "USD", "12,50", USD, "fiatDecimalSeparator"],
    ["en-US", "USD", "", USD, "fiatNumber"],
    ["en-US", "USD", "ten", USD, "fiatNumber"],
    ["en-US", "USD", "abc", USD, "fiatNumber"],
    ["en-US", "USD", "-5", USD, "fiatSign"],
    ["ar", "USD", "\u0661\u066c\u0662\u0665\u0660", USD, "fiatNotation"],
    ["fa", "USD", "\u06f1\u066c\u06f2\u06f5\u06f0", USD, "fiatNotation"],
    ["en-US", "USD", "\u0661 \u0665\u0660", USD, "fiatNotation"],
    ["fr", "USD", "\u0661\u0662 \u066b\u0665", USD, "fiatNotation"],
    ["fr", "USD", "1\u202f250", USD, null],
    ["en-US", "USD", "1\u06605", USD, "amountScripts"],
    ["en-US", "JPY", "100.5", JPY, "fiatZeroDecimals"],
    ["en-US", "JPY", "100", JPY, null],
    ["de", "USD", "12,345", USD, "fiatTwoDecimals"],
    ["de", "USD", "1.234,50", USD, null],
    ["de", "USD", "12.5", USD, "fiatDecimalSeparator"],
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
    ["en-US", "fiatZeroDecimals", "Use a whole fiat amount, without decimals"],
    ["de", "fiatTwoDecimals", "Geben Sie einen Betrag mit höchstens zwei Nachkommastellen ein"],
    ["en-US", "fiatSign", "Enter the amount without a plus or minus sign."],
    ["en-US", "fiatNumber", "Enter the amount as a number, for example 25."],
    [
      "en-US",
      "fiatNotation",
      "Write the amount in digits with at most one decimal separator, grouping thousands as in 12,500 or not at all, and no other separators or spaces.",
    ],
    [
      "fr",
      "fiatNotation",
      "Écrivez le montant en chiffres avec au plus un séparateur décimal, en séparant les milliers comme dans 12\u202f500 ou sans les séparer, sans autre séparateur ni espace.",
    ],
    ["en-US", "fiatDecimalSeparator", "Write the decimals after “.”, for example 12.50."],
    ["de", "fiatDecimalSeparator", "Schreiben Sie die Nachkommastellen nach „,“, zum Beispiel 12,50."],
    [
      "en-US",
      "amountScripts",
      "The amount mixes digits of different scripts, which can be mistaken for one another. Type all its digits in one script.",
    ],
  ] as const)("%s says %s", (locale, amountRefusal, text) => {
    const feedback = formFeedback({ transferType: "private", recipient: "", amount: "", network: undefined, spendableSats: undefined, amountRefusal });
    expect(feedback.amount).toEqual({ key: amountRefusal });
    expect(amountMessageText({ key: amountRefusal }, locale)).toBe(text);
  });
});
