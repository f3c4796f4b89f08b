import { describe, expect, it } from "vitest";

import { bytesToWords, encodeBech32 } from "../payments/bech32";
import { amountFieldText, notationExamples, readBtcText, readSatsText, typedFromBtc } from "../payments/btc-text";
import type { FeedbackInput } from "./form-feedback";
import { formFeedback, previewReason, spendableLimit } from "./form-feedback";

const PRIVATE = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const REGTEST = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(3))], "bech32");
const SIGNET = "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";
const MAINNET = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";

const BITCOIN: FeedbackInput = { transferType: "bitcoin", recipient: REGTEST, amount: "0.001", network: "regtest", spendableSats: 210_000n };

describe("the send form's feedback", () => {
  it.each<[string, Partial<FeedbackInput>, unknown]>([
    ["a valid regtest address", {}, null],
    ["an empty recipient", { recipient: "" }, { key: "recipientRequired" }],
    ["a bidirectional control", { recipient: `${REGTEST}\u202e` }, { key: "bidiControls" }],
    ["an address of no network", { recipient: "bcrt1qnotanaddress" }, { key: "txInvalidBitcoinAddress" }],
    ["another network's address", { recipient: SIGNET }, { key: "otherNetwork", network: "signet", configured: "regtest" }],
    ["a mainnet address on regtest", { recipient: MAINNET }, { key: "otherNetwork", network: "mainnet", configured: "regtest" }],
    ["a private address in Bitcoin mode", { recipient: PRIVATE }, { key: "privateAddressForBitcoin" }],
    ["any network's address while the network is unknown", { recipient: SIGNET, network: undefined }, null],
    ["a private address in private mode", { transferType: "private", recipient: PRIVATE }, null],
    ["a Bitcoin address in private mode", { transferType: "private", recipient: REGTEST }, { key: "bitcoinAddressForPrivate" }],
    ["garbage in private mode", { transferType: "private", recipient: "umbra1xyz" }, { key: "txInvalidPrivateAddress" }],
  ])("recipient: %s", (_name, change, expected) => {
    expect(formFeedback({ ...BITCOIN, ...change }).recipient).toEqual(expected);
  });

  it.each<[string, string, bigint | undefined, unknown]>([
    ["a plain amount", "0.001", 210_000n, null],
    ["the smallest amount", "0.00000001", undefined, null],
    ["0", "0", undefined, { key: "amountTooSmall" }],
    ["a negative amount", "-0.001", undefined, { key: "amountPattern" }],
    ["nine decimals", "0.000000001", undefined, { key: "amountPattern" }],
    ["exponent notation", "1e-4", undefined, { key: "amountPattern" }],
    ["a leading zero", "01", undefined, { key: "amountPattern" }],
    ["empty", "", undefined, { key: "amountPattern" }],
    ["the whole supply", "21000000", undefined, null],
    ["one sat above the supply", "21000000.00000001", undefined, { key: "amountTooLarge" }],
    ["above the known balance", "0.00210001", 210_000n, { key: "aboveBalance", sats: 210_000n }],
    ["exactly the known balance", "0.0021", 210_000n, null],
  ])("amount: %s", (_name, amount, spendableSats, expected) => {
    expect(formFeedback({ ...BITCOIN, amount, spendableSats }).amount).toEqual(expected);
  });

  it.each<[string, Parameters<typeof spendableLimit>, bigint | undefined]>([
    ["Bitcoin outputs only", ["bitcoin", true, 5n, 7n], 7n],
    ["private first across both balances", ["bitcoin", false, 5n, 7n], 12n],
    ["a private transfer, routable from Bitcoin", ["private", false, 5n, 7n], 12n],
    ["either balance unknown", ["private", false, undefined, 7n], undefined],
    ["nothing reported yet", ["bitcoin", true, 5n, 0n], undefined],
  ])("spendable limit: %s", (_name, args, expected) => {
    expect(spendableLimit(...args)).toBe(expected);
  });

  it.each<[string, Partial<Parameters<typeof previewReason>[0] & { amount: string }>, string | undefined]>([
    ["nothing typed", { recipient: "", amount: "", amountText: "" }, "enterDetails"],
    ["a wrong value", { amount: "0", amountText: "0" }, "fixFields"],
    ["no fee policy yet", { policyLoaded: false }, "waitingPolicy"],
    ["no network yet", { network: undefined }, "waitingNetwork"],
    ["everything in place", {}, undefined],
  ])("preview reason: %s", (_name, change, expected) => {
    const base = { transferType: "bitcoin" as const, recipient: REGTEST, amount: "0.001", amountText: "0.001", policyLoaded: true, network: "regtest" as const };
    const merged = { ...base, ...change };
    const feedback = formFeedback({ ...BITCOIN, ...merged, spendableSats: undefined });
    expect(previewReason({ ...merged, feedback })).toBe(expected);
  });
});

describe("BTC amounts typed in the interface locale", () => {
  // A BTC amount means one thing in every locale: one decimal separator (the
  // locale's or "."), never a group separator.
  const NOTATION = { kind: "notation" } as const;
  const CONTROLS = { kind: "controls" } as const;
  const SCRIPTS = { kind: "scripts" } as const;
  const amount = (text: string) => ({ kind: "amount", amount: text }) as const;

  it.each([
    ["de", "2,5", amount("2.5")],
    ["de", "2.5", amount("2.5")],
    ["de", "0,001", amount("0.001")],
    ["de", "0.001", amount("0.001")],
    ["de", " 12,34567891 ", amount("12.34567891")],
    ["de", "2.500", NOTATION],
    ["de", "100.000", NOTATION],
    ["de", "2.5000", amount("2.5000")],
    ["de", "1.234,5", NOTATION],
    ["de", "1,234.5", NOTATION],
    ["de", "1.000.000", NOTATION],
    ["de", "0,5,1", NOTATION],
    ["de", "1 000", NOTATION],
    ["en-US", "2.5", amount("2.5")],
    ["en-US", "2.500", amount("2.500")],
    ["en-US", "2,5", NOTATION],
    ["en-US", "2,500", NOTATION],
    ["en-US", "1,000.25", NOTATION],
    ["en-US", "1'000", NOTATION],
    ["fr", "0,001", amount("0.001")],
    ["fr", "0.001", amount("0.001")],
    ["fr", "1\u202f000,5", NOTATION],
    ["ar", "\u0662\u066b\u0665", amount("2.5")],
    ["ar", "0.5", amount("0.5")],
    ["ar", "2,5", NOTATION],
    ["ar", "\u0661\u066c\u0660\u0660\u0660", NOTATION],
    ["fa", "\u06f0\u066b\u06f0\u06f0\u06f1", amount("0.001")],
    ["fa", "\u06f1\u066c\u06f2\u06f5\u06f0", NOTATION],
    ["fa", "0.001", amount("0.001")],
    // The Arabic decimal separator is a decimal separator wherever "." groups too.
    ["de", "\u0661\u0662\u066b\u0665\u0660\u0660", amount("12.500")],
    ["nl", "2\u066b500", amount("2.500")],
    ["de", "\u0661\u066b\u0662\u0665\u0660\u066b\u0665", NOTATION],
    ["de", "\u0661.\u0662\u0663\u0664\u066b\u0665", NOTATION],
    // Any direction character left in the text would draw the figures in another order.
    ["en-US", "\u202e1.0", CONTROLS],
    ["en-US", "0.\u202e5", CONTROLS],
    ["de", "\u20660,5\u2069", CONTROLS],
    ["ar", "\u200f0.5", CONTROLS],
    // Digits of two scripts: an Arabic-Indic zero between Western digits looks like a dot.
    ["en-US", "1\u06605", SCRIPTS],
    ["en-US", "0.0\u06605", SCRIPTS],
    ["ar", "\u0661\u06f2", SCRIPTS],
    ["fa", "\u06f1\u066b\u0665", SCRIPTS],
    ["hi", "\u0967.5", SCRIPTS],
    ["en-US", "\u202e1\u06605", CONTROLS],
    // A space of any kind inside an amount is a separator the BTC field does not read.
    ["fr", "1\u00a0000", NOTATION],
    ["ar", "\u0661 \u0665", NOTATION],
    ["ar", "\u0661\u3000\u066b\u0665", NOTATION],
    // Devanagari digits.
    ["hi", "\u0966.\u096b", amount("0.5")],
    ["hi", "\u0967\u0968\u0969\u096a\u096f", amount("12349")],
    // The form's rules judge what is no grouping fault.
    ["en-US", "1e-4", amount("1e-4")],
    ["de", "-0,5", amount("-0.5")],
    ["de", "", amount("")],
  ] as const)("%s reads %j", (locale, typed, reading) => {
    expect(readBtcText(typed, locale)).toEqual(reading);
  });

  // What a field keeps of a pasted text, then reads: the marks go, so the
  // field draws what it holds; any other direction character is refused.
  it.each([
    ["en-US", "\u200e0.5", amount("0.5")],
    ["en-US", "2\u200f.5", amount("2.5")],
    ["ar", "\u200f0.5\u200f", amount("0.5")],
    ["ar", "\u061c\u0660\u066b\u0662\u0665", amount("0.25")],
    ["fa", "\u06f1\u200f\u066b\u06f5", amount("1.5")],
    ["de", "\u200e1.234,5", NOTATION],
    ["en-US", "\u202e1.0", CONTROLS],
    ["en-US", "1\u202e0.5", CONTROLS],
    ["en-US", "\u202b0.5\u202c", CONTROLS],
    ["en-US", "\u202a0.5\u202c", CONTROLS],
    ["en-US", "\u202d0.5", CONTROLS],
    ["ar", "\u20670.5\u2069", CONTROLS],
    ["fa", "\u20680.5\u2069", CONTROLS],
    ["fa", "\u206e\u06f0\u066b\u06f5", CONTROLS],
    ["en-US", "0.5\u206a", CONTROLS],
  ] as const)("%s keeps and reads a pasted %j", (locale, pasted, reading) => {
    expect(readBtcText(amountFieldText(pasted), locale)).toEqual(reading);
  });

  it("keeps every character of a pasted text but the three marks", () => {
    expect(amountFieldText("\u200e1\u200f2\u061c.5")).toBe("12.5");
    expect(amountFieldText("\u202e1\u2066.5\u2069\u206f")).toBe("\u202e1\u2066.5\u2069\u206f");
  });

  it.each([
    ["2500", amount("2500")],
    [" 2500 ", amount("2500")],
    ["\u0662\u0665\u0660\u0660", amount("2500")],
    ["\u06f2\u06f5\u06f0\u06f0", amount("2500")],
    ["", amount("")],
    ["2,500", NOTATION],
    ["2.5", NOTATION],
    ["-5", NOTATION],
    ["\u202e0052", CONTROLS],
    ["25\u200f00", CONTROLS],
    ["2\u06605", SCRIPTS],
    ["\u06f2\u0665", SCRIPTS],
    ["2\u202f500", NOTATION],
    ["\u0662 \u0665\u0660\u0660", NOTATION],
  ] as const)("sats %j", (typed, reading) => {
    expect(readSatsText(typed)).toEqual(reading);
  });

  it("writes the held amount back with the locale's decimal separator", () => {
    expect(typedFromBtc("0.00012345", "de")).toBe("0,00012345");
    expect(typedFromBtc("0.5", "en-US")).toBe("0.5");
    expect(typedFromBtc("1e-4", "de")).toBe("1e-4");
  });

  it.each([
    ["de", "0,001"],
    ["en-US", "0.001"],
    ["fa", "0.001"],
  ] as const)("gives %s examples of how to write an amount", (locale, fraction) => {
    expect(notationExamples(locale)).toEqual({ whole: "2500", fraction });
  });

  it.each([
    ["btcNotation", "2.500"],
    ["amountControls", "\u202e1.0"],
    ["amountScripts", "1\u06605"],
    ["fiatSign", "-5"],
    ["fiatNumber", "abc"],
    ["fiatNotation", "1 50"],
    ["fiatGrouping", "1,23,4"],
    ["fiatDecimalSeparator", "12,50"],
    ["fiatTwoDecimals", "12.345"],
    ["fiatZeroDecimals", "100.5"],
    ["fiatNoRate", "100"],
  ] as const)("says why a text is refused (%s), and counts the field as filled", (amountRefusal, amountText) => {
    const feedback = formFeedback({ ...BITCOIN, amount: "", amountRefusal });
    expect(feedback.amount).toEqual({ key: amountRefusal });
    const input = { transferType: "bitcoin" as const, recipient: REGTEST, amountText, policyLoaded: true, network: "regtest" as const };
    expect(previewReason({ ...input, feedback })).toBe("fixFields");
    // An emptied fiat field is refused too, yet asks for an amount.
    expect(previewReason({ ...input, amountText: "", feedback })).toBe("enterDetails");
  });
});
