import { describe, expect, it } from "vitest";

import type { Locale } from "../../i18n";
import { SUPPORTED_LOCALES } from "../../i18n";
import { placeholderNames } from "../../i18n/placeholders";
import type { SendTable } from "./send-texts";
import {
  assembleSendDictionary,
  COMPLETE_SEND_TABLES,
  dialogText,
  INDONESIAN_SEND_KEY_COUNT,
  SEND_DICTIONARY,
  sendMessageText,
  sendText,
  tierNameText,
  tierWindowText,
} from "./send-texts";
import type { SendKey } from "./send-texts-en";
import { englishSend } from "./send-texts-en";

const ENGLISH_KEYS = Object.keys(englishSend).sort();

function braces(text: string): number {
  return (text.match(/[{}]/g) ?? []).length;
}

describe("Send dictionary", () => {
  it("names every key with the payments prefix", () => {
    expect(ENGLISH_KEYS.filter((key) => !key.startsWith("tx"))).toEqual([]);
  });

  it.each(Object.entries(COMPLETE_SEND_TABLES))("%s translates exactly the English keys", (_locale, table) => {
    expect(Object.keys(table).sort()).toEqual(ENGLISH_KEYS);
  });

  it.each(SUPPORTED_LOCALES)("%s keeps the English placeholders and leaves no text empty", (locale) => {
    const table: Readonly<Record<string, string | undefined>> = SEND_DICTIONARY.tables[locale];
    for (const [key, text] of Object.entries(table)) {
      const source = englishSend[key as SendKey];
      expect(source, key).toBeDefined();
      expect(text?.trim(), `${locale} ${key}`).not.toBe("");
      expect(placeholderNames(text ?? ""), `${locale} ${key}`).toEqual(placeholderNames(source));
      expect(braces(text ?? ""), `${locale} ${key}`).toBe(braces(source));
    }
  });

  it("translates the visible texts in every locale that is not English", () => {
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      for (const key of ["txSendValue", "txPreviewTransfer", "txConfirmTransfer", "txIncorrectPassword"] as const) {
        expect(sendText(locale, key), `${locale} ${key}`).not.toBe(englishSend[key]);
      }
    }
  });

  it("carries exactly 135 Indonesian keys, the rest reading English", () => {
    expect(Object.keys(SEND_DICTIONARY.tables.id)).toHaveLength(INDONESIAN_SEND_KEY_COUNT);
    expect(sendText("id", "txSendValue")).toBe("Kirim Dana");
    expect(sendText("id", "txNoRecentApprovals")).toBe(englishSend.txNoRecentApprovals);
    expect(sendText("id", "txStatusPending")).toBe("Tertunda");
  });

  it.each([134, 136])("refuses to load an Indonesian table of %i keys", (count) => {
    const keys = Object.keys(englishSend).slice(0, count);
    const indonesian: SendTable = Object.fromEntries(keys.map((key) => [key, "x"]));
    expect(() => assembleSendDictionary({ ...COMPLETE_SEND_TABLES, id: indonesian }, {})).toThrow(
      new Error("Indonesian Send locale key count mismatch: expected 135"),
    );
  });
});

describe("sendText", () => {
  const dictionary = assembleSendDictionary(
    { ...COMPLETE_SEND_TABLES, id: { ...SEND_DICTIONARY.tables.id } },
    { de: { txStatusPending: "Läuft" } },
  );

  it.each([
    ["de", "txStatusPending", undefined, "Läuft"],
    ["de", "txDone", undefined, "Fertig"],
    ["fr-CA", "txDone", undefined, "Terminé"],
    ["en-CA", "txDone", undefined, "Done"],
    ["id", "txRecentApprovals", undefined, "Recent Bitcoin approvals"],
    ["en-US", "txOperation", { id: "abc" }, "Operation: abc"],
    ["en-US", "txOperation", { other: "abc" }, "Operation: {id}"],
  ] as const)("reads %s %s", (locale, key, values, text) => {
    expect(sendText(locale, key, values, dictionary)).toBe(text);
  });

  it("shows the key of a text English lacks", () => {
    expect(sendText("fr", "txMissing" as SendKey)).toBe("txMissing");
  });
});

describe("tier texts", () => {
  const t = (locale: Locale) => (key: SendKey) => sendText(locale, key);

  it.each([
    ["en-US", { kind: "count", count: 2, unit: "hour" }, "up to 2 hours"],
    ["en-US", { kind: "count", count: 1, unit: "day" }, "up to 1 day"],
    ["de", { kind: "count", count: 20, unit: "minute" }, "bis zu 20 Minuten"],
    ["ja", { kind: "count", count: 3, unit: "day" }, "最大 3日"],
    ["zh-CN", { kind: "count", count: 6, unit: "hour" }, "最多 6小时"],
    ["ko", { kind: "count", count: 1, unit: "minute" }, "최대 1분"],
    ["en-US", { kind: "fixed", tier: "express" }, "approx. 15–20 min"],
    ["en-US", { kind: "fixed", tier: "standard" }, "up to 24 hours"],
    ["en-US", { kind: "none" }, ""],
  ] as const)("%s writes %j as %s", (locale, window, text) => {
    expect(tierWindowText(window, locale, t(locale))).toBe(text);
  });

  it.each([
    ["ECONOMY", "Economy"],
    ["express", "Express"],
    ["custom-7", "Tier"],
  ])("names tier %s %s", (id, name) => {
    expect(tierNameText(id, t("en-US"))).toBe(name);
  });
});

describe("dialogText", () => {
  const t = (key: SendKey, values?: Readonly<Record<string, string | number>>) => sendText("en-US", key, values);

  it.each([
    ["SEND_AUTH_EXPIRED", "Transfer authorization expired. Prepare the transfer again."],
    ["SEND_LOCAL_SIGNING_FAILED", "Authorisation Unavailable (SEND_LOCAL_SIGNING_FAILED)"],
    [new Error("vault authentication failed"), "Incorrect vault password."],
    [new Error("Network down"), "Network down"],
    [new Error(""), "Authorisation Unavailable"],
  ])("shows %j as %s", (error, text) => {
    expect(dialogText(error, t)).toBe(text);
  });
});

describe("sendMessageText", () => {
  it.each([
    ["de", "Wallet lock invalidated this transfer.", "Die Sperrung der Wallet hat diese Überweisung ungültig gemacht."],
    ["ja", "Password is required", "パスワードを入力してください"],
    ["id", "No recent approvals", "No recent approvals"],
    ["fr", "The quoted amounts could not be verified.", "The quoted amounts could not be verified."],
  ] as const)("shows %s %j in the locale when it is a Send text", (locale, message, text) => {
    expect(sendMessageText(message, locale)).toBe(text);
  });
});
