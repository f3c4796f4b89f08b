import { describe, expect, it } from "vitest";

import { amountFilter } from "../activity/activity-query";
import type { Locale } from "../i18n";
import { btcFieldAmount, fiatRefusal } from "../send/amount-entry";
import { formFeedback } from "../send/form-feedback";
import { btcTextToSats } from "./amounts";
import { amountFieldText } from "./btc-text";
import { parseFiatText } from "./fiat";
import type { MarketRate } from "./rates";

const USD: MarketRate = { currency: "USD", rateMinorPerBtc: "6500000", timestamp: "2024-01-01T00:00:00Z", stale: false };

/** What a field does with a pasted text: holds an amount in its smallest unit (sats, or cents for dollars), or refuses the text with this message. */
type Outcome = { readonly holds: bigint } | { readonly refused: string };

const holds = (amount: bigint): Outcome => ({ holds: amount });
const refused = (key: string): Outcome => ({ refused: key });

/** Send in BTC, as the form takes the field's amount and judges it. */
function sendBtc(pasted: string, locale: Locale): Outcome {
  const { amount, refusal } = btcFieldAmount(amountFieldText(pasted), locale);
  const feedback = formFeedback({
    transferType: "bitcoin",
    recipient: "",
    amount,
    network: undefined,
    spendableSats: undefined,
    ...(refusal === null ? {} : { amountRefusal: refusal }),
  });
  return feedback.amount === null ? holds(btcTextToSats(amount) ?? -1n) : refused(feedback.amount.key);
}

/** Send in US dollars, in cents. */
function sendUsd(pasted: string, locale: Locale): Outcome {
  const text = amountFieldText(pasted);
  const refusal = fiatRefusal(text, locale, "USD", USD);
  const parsed = parseFiatText(text, locale, "USD");
  return refusal === null && parsed.ok ? holds(parsed.minor) : refused(refusal ?? "none");
}

/** Activity's amount filter in `unit`. */
function activity(unit: "BTC" | "sats"): (pasted: string, locale: Locale) => Outcome {
  return (pasted, locale) => {
    const filter = amountFilter(amountFieldText(pasted), unit, locale);
    return filter.kind === "sats" ? holds(filter.sats) : refused(filter.kind === "refused" ? filter.message.key : "empty");
  };
}

const FIELDS = [sendBtc, sendUsd, activity("BTC"), activity("sats")] as const;

/** The outcomes in Send in BTC, Send in US dollars, Activity in BTC and Activity in sats. */
type Outcomes = readonly [Outcome, Outcome, Outcome, Outcome];

const ALL = ["en-US", "de", "fr", "ar"] as const;
const DOT_LOCALES = ["en-US", "fr", "ar"] as const;

// A character that only resembles a digit or a separator is refused as
// each field refuses a letter.
const OTHER: Outcomes = [refused("amountPattern"), refused("fiatNumber"), refused("amountPattern"), refused("satsDigits")];
const SCRIPTS: Outcomes = [refused("amountScripts"), refused("amountScripts"), refused("amountScripts"), refused("amountScripts")];

const CASES: readonly (readonly [string, string, readonly Locale[], Outcomes])[] = [
  // Between Arabic-Indic digits these are drawn as punctuation of their own,
  // which splits the number into runs shown in reverse order (twelve, a dot
  // leader, five is drawn five, the leader, twelve); beside Western digits
  // they are still no digit or separator of the locale.
  ["a one dot leader between Arabic-Indic digits", "\u0661\u0662\u2024\u0665", ALL, OTHER],
  ["a one dot leader between Western digits", "12\u20245", ALL, OTHER],
  ["a vertical comma between Arabic-Indic digits", "\u0661\ufe10\u0665\u0660\u0660", ALL, OTHER],
  ["a vertical comma between Western digits", "1\ufe10500", ALL, OTHER],
  ["a circled ten between Arabic-Indic digits", "\u0661\u0662\u2469\u0663", ALL, OTHER],
  ["a circled ten between Western digits", "12\u24693", ALL, OTHER],
  ["a digit one with a full stop between Arabic-Indic digits", "\u0661\u2488\u0665", ALL, OTHER],
  ["a digit zero with a full stop between Arabic-Indic digits", "\u0661\u{1f100}\u0665", ALL, OTHER],
  ["mathematical digits", "\u{1d7cf}\u{1d7d0}", ALL, OTHER],
  ["a mathematical digit after a Western one", "1\u{1d7d0}", ALL, OTHER],
  // Full-width digits, full stops and commas are drawn in place, as "." and
  // "," are; the comma is the locale's decimal separator or group separator.
  ["full-width digits", "\uff11\uff15\uff10\uff10", ALL, [holds(150_000_000_000n), holds(150_000n), holds(150_000_000_000n), holds(1500n)]],
  [
    "full-width digits and full stop",
    "\uff11\uff12\uff0e\uff15",
    DOT_LOCALES,
    [holds(1_250_000_000n), holds(1250n), holds(1_250_000_000n), refused("satsDigits")],
  ],
  [
    "full-width digits and full stop",
    "\uff11\uff12\uff0e\uff15",
    ["de"],
    [holds(1_250_000_000n), refused("fiatDecimalSeparator"), holds(1_250_000_000n), refused("satsDigits")],
  ],
  [
    "a full-width full stop between Arabic-Indic digits",
    "\u0661\u0662\uff0e\u0665",
    DOT_LOCALES,
    [holds(1_250_000_000n), holds(1250n), holds(1_250_000_000n), refused("satsDigits")],
  ],
  [
    "full-width digits and comma",
    "\uff11\uff0c\uff15\uff10\uff10",
    ["en-US", "ar"],
    [refused("btcNotation"), holds(150_000n), refused("btcNotation"), refused("satsDigits")],
  ],
  [
    "full-width digits and comma",
    "\uff11\uff0c\uff15\uff10\uff10",
    ["de", "fr"],
    [holds(150_000_000n), refused("fiatTwoDecimals"), holds(150_000_000n), refused("satsDigits")],
  ],
  // As a Chinese or Japanese keyboard types them.
  ["full-width digits and full stop", "\uff10\uff0e\uff15", ["ja"], [holds(50_000_000n), holds(50n), holds(50_000_000n), refused("satsDigits")]],
  ["full-width digits", "\uff11\uff12", ["zh-CN"], [holds(1_200_000_000n), holds(1200n), holds(1_200_000_000n), holds(12n)]],
  ["full-width digits and comma", "\uff10\uff0c\uff15", ["de"], [holds(50_000_000n), holds(50n), holds(50_000_000n), refused("satsDigits")]],
  [
    "full-width digits grouped with a full-width comma",
    "\uff11\uff0c\uff10\uff10\uff10",
    ["ja"],
    [refused("btcNotation"), holds(100_000n), refused("btcNotation"), refused("satsDigits")],
  ],
  // A full-width digit beside a Western one is a digit of another set.
  ["a full-width digit after a Western one", "1\uff15", ALL, SCRIPTS],
  ["a full-width zero before a Western full stop and digit", "\uff10.5", ["ja", ...ALL], SCRIPTS],
];

describe("every amount field reads only what it draws", () => {
  it.each(CASES.flatMap(([name, pasted, locales, outcomes]) => locales.map((locale) => [name, locale, pasted, outcomes] as const)))(
    "%s in %s (%j)",
    (_name, locale, pasted, outcomes) => {
      expect(FIELDS.map((field) => field(pasted, locale))).toEqual(outcomes);
    },
  );
});
