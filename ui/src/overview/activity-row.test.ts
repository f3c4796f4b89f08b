import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../i18n";
import { entryAmount, entryStatus, entryTitle } from "./activity-row";
import { ltrIsolate } from "../i18n/bidi";
import { networkWord } from "./OverviewScreen";
import { OVERVIEW_TEXTS, overviewText } from "./overview-texts";
import type { ActivityEntry } from "./service-reads";

const entry = (fields: Partial<ActivityEntry>): ActivityEntry => ({ id: "a1", ...fields });
const route = (fields: Partial<ActivityEntry>): ActivityEntry => entry({ id: "balance-route:r1", ...fields });

describe("activity rows", () => {
  it.each([
    ["outgoing -1500", entry({ amountSats: "-1500", direction: "outgoing" }), "-0.00001500 BTC"],
    ["incoming 1500", entry({ amountSats: "1500", direction: "incoming" }), "+0.00001500 BTC"],
    ["sats 0 falls back to amount", entry({ amountSats: "0", amount: 0.5, direction: "incoming" }), "+0.50000000 BTC"],
    ["an outgoing amount", entry({ amount: 0.25, direction: "outgoing" }), "-0.25000000 BTC"],
    ["amount 0 shows nothing", entry({ amountSats: "0", amount: 0 }), undefined],
    ["a direction of another kind is a minus", entry({ amountSats: "7", direction: "internal" }), "-0.00000007 BTC"],
    ["beyond the safe range stays exact", entry({ amountSats: "2100000000000000", direction: "incoming" }), "+21000000.00000000 BTC"],
  ])("amount: %s", (_name, row, text) => {
    expect(entryAmount(row, "en-US")).toBe(text === undefined ? undefined : ltrIsolate(text));
  });

  it.each([
    ["de", "-0,00001500 BTC"],
    ["fa", "-0.00001500 BTC"],
  ])("writes amounts in %s, isolated", (locale, text) => {
    expect(entryAmount(entry({ amountSats: "-1500", direction: "outgoing" }), locale)).toBe(ltrIsolate(text));
  });

  it.each([
    ["bridge_confirmed route", route({ authoritativeStatus: "bridge_confirmed" }), "fundingConfirmed", "pending"],
    ["CREATED route", route({ authoritativeStatus: "CREATED" }), "notSent", "neutral"],
    ["FROZEN route", route({ authoritativeStatus: "FROZEN" }), "secured", "danger"],
    ["unknown route state falls to the status", route({ authoritativeStatus: "ODD", status: "completed" }), "completed", "success"],
    ["queued", entry({ status: "queued" }), "queued", "pending"],
    ["Reversed in capitals", entry({ status: "Reversed" }), "reversed", "danger"],
  ] as const)("status: %s", (_name, row, label, tone) => {
    expect(entryStatus(row)).toEqual({ label, tone });
  });

  it.each([
    ["a plain word", "mystery", "txStatusMystery"],
    ["an override before it", "\u202Eheld for review", "txStatusHeld for review"],
    ["a right-to-left mark before figures", "\u200F1 000 000", "txStatus1 000 000"],
    ["a known status behind a mark", "\u200Ecompleted", undefined],
  ])("an unknown status shows the key itself: %s", (_name, status, raw) => {
    const shown = entryStatus(entry({ status }));
    expect(shown.label).toEqual(raw === undefined ? "completed" : { raw });
  });

  it.each([
    [route({ transactionType: "external-bitcoin" }), { kind: "route", shape: { direction: "PRIVATE_TO_MAINNET" } }],
    [route({ transactionType: "private" }), { kind: "route", shape: { direction: "MAINNET_TO_PRIVATE" } }],
    [entry({ title: "external bitcoin SEND" }), { kind: "key", key: "externalBitcoinSend" }],
    [entry({ title: "Regtest Deposit" }), { kind: "key", key: "regtestDeposit" }],
    [entry({ title: "<b>Lunch</b>" }), { kind: "text", text: "<b>Lunch</b>" }],
  ])("title %#", (row, title) => {
    expect(entryTitle(row)).toEqual(title);
  });
});

describe("balance cards", () => {
  it("name the network by the first word of the summary's text", () => {
    expect(networkWord("Signet test node")).toBe("Signet");
    expect(networkWord(undefined)).toBe("Bitcoin");
    expect(networkWord("  ")).toBe("Bitcoin");
    expect(overviewText("en-US", "confirmedDeposits", { network: networkWord("Signet test node") })).toBe(
      "Confirmed Signet Deposits",
    );
  });
});

describe("overview texts", () => {
  const keys = Object.keys(OVERVIEW_TEXTS["en-US"]);
  it.each(SUPPORTED_LOCALES)("%s has every text with English's placeholders", (locale) => {
    const texts = OVERVIEW_TEXTS[locale] as Readonly<Record<string, string>> | undefined;
    expect(Object.keys(texts ?? {}).sort()).toEqual([...keys].sort());
    for (const key of keys) {
      const english = OVERVIEW_TEXTS["en-US"][key as keyof (typeof OVERVIEW_TEXTS)["en-US"]];
      const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
      expect(placeholders(texts?.[key] ?? ""), `${locale} ${key}`).toEqual(placeholders(english));
      expect(texts?.[key]?.trim(), `${locale} ${key}`).not.toBe("");
    }
  });

  it("are translated wherever the language is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      expect(overviewText(locale, "unavailable"), locale).not.toBe(overviewText("en-US", "unavailable"));
    }
  });
});
