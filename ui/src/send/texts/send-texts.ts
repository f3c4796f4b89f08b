// The Send screen's texts by locale. A lookup takes the locale's status-text
// overrides first, then its table, then English, then the key itself, and
// fills "{name}" placeholders (an unknown one stays as written).
import type { Locale, PlaceholderValues } from "../../i18n";
import { fillPlaceholders, useLocale } from "../../i18n";
import type { DialogMessage } from "../checks/dialog-text";
import { dialogMessage } from "../checks/dialog-text";
import type { TierWindow } from "../fee-policy";
import { builtInTierName } from "../fee-policy";
import { sendAr } from "./locales/ar";
import { sendDe } from "./locales/de";
import { sendEs } from "./locales/es";
import { sendFa } from "./locales/fa";
import { sendFr } from "./locales/fr";
import { sendHi } from "./locales/hi";
import { sendId, sendIdStatus } from "./locales/id";
import { sendIt } from "./locales/it";
import { sendJa } from "./locales/ja";
import { sendKo } from "./locales/ko";
import { sendNl } from "./locales/nl";
import { sendPl } from "./locales/pl";
import { sendPtBr } from "./locales/pt-BR";
import { sendRu } from "./locales/ru";
import { sendTr } from "./locales/tr";
import { sendVi } from "./locales/vi";
import { sendZhCn } from "./locales/zh-CN";
import type { SendTable } from "./send-table";
import type { SendKey, SendTexts } from "./send-texts-en";
import { englishSend } from "./send-texts-en";

export type { SendKey, SendTexts } from "./send-texts-en";

/** How many keys the Indonesian table carries; the rest read English. */
export const INDONESIAN_SEND_KEY_COUNT = 135;

export type { SendTable } from "./send-table";

export interface SendDictionary {
  readonly tables: Readonly<Record<Locale, SendTable>>;
  readonly statusOverrides: Readonly<Partial<Record<Locale, SendTable>>>;
}

/**
 * The dictionary from its parts. Fails the load when the Indonesian table
 * does not hold exactly its 135 keys.
 */
export function assembleSendDictionary(
  tables: Readonly<Record<Locale, SendTable>>,
  statusOverrides: Readonly<Partial<Record<Locale, SendTable>>>,
): SendDictionary {
  const count = Object.keys(tables.id).length;
  if (count !== INDONESIAN_SEND_KEY_COUNT) {
    throw new Error(`Indonesian Send locale key count mismatch: expected ${String(INDONESIAN_SEND_KEY_COUNT)}`);
  }
  return { tables, statusOverrides };
}

/** Every locale but Indonesian translates every key. */
export const COMPLETE_SEND_TABLES: Readonly<Record<Exclude<Locale, "id">, SendTexts>> = {
  "en-US": englishSend,
  "en-CA": englishSend,
  fr: sendFr,
  "fr-CA": sendFr,
  de: sendDe,
  it: sendIt,
  es: sendEs,
  "pt-BR": sendPtBr,
  ru: sendRu,
  hi: sendHi,
  ja: sendJa,
  ko: sendKo,
  vi: sendVi,
  tr: sendTr,
  nl: sendNl,
  pl: sendPl,
  fa: sendFa,
  "zh-CN": sendZhCn,
  ar: sendAr,
};

export const SEND_DICTIONARY: SendDictionary = assembleSendDictionary(
  { ...COMPLETE_SEND_TABLES, id: sendId },
  { id: sendIdStatus },
);

// Read as a partial table: a key English lacks (from a stale caller) shows itself.
const ENGLISH: Readonly<Partial<Record<string, string>>> = englishSend;

/** The text of `key` in `locale`, placeholders filled. */
export function sendText(
  locale: Locale,
  key: SendKey,
  values?: PlaceholderValues,
  dictionary: SendDictionary = SEND_DICTIONARY,
): string {
  const text = dictionary.statusOverrides[locale]?.[key] ?? dictionary.tables[locale][key] ?? ENGLISH[key] ?? key;
  return fillPlaceholders(text, values);
}

export type SendTranslate = (key: SendKey, values?: PlaceholderValues) => string;

export function useSendTexts(): { readonly locale: Locale; readonly t: SendTranslate } {
  const { locale } = useLocale();
  return { locale, t: (key, values) => sendText(locale, key, values) };
}

const TIER_NAME_KEYS = {
  economy: "txTierEconomy",
  standard: "txTierStandard",
  enhanced: "txTierEnhanced",
  priority: "txTierPriority",
  accelerated: "txTierAccelerated",
  express: "txTierExpress",
} as const satisfies Record<string, SendKey>;

const FIXED_WINDOW_KEYS = {
  economy: "txWindowEconomy",
  standard: "txWindowStandard",
  enhanced: "txWindowEnhanced",
  priority: "txWindowPriority",
  accelerated: "txWindowAccelerated",
  express: "txWindowExpress",
} as const satisfies Record<string, SendKey>;

/** A tier's name: the built-in name its id (ignoring case) gives, else "Tier". */
export function tierNameText(id: string, t: SendTranslate): string {
  const builtIn = builtInTierName(id);
  return t(builtIn === undefined ? "txTier" : TIER_NAME_KEYS[builtIn]);
}

const UNIT_KEYS = {
  day: ["txDay", "txDays"],
  hour: ["txHour", "txHours"],
  minute: ["txMinute", "txMinutes"],
} as const satisfies Record<string, readonly [SendKey, SendKey]>;

// These languages write the number and its unit without a space between them.
const CLOSED_UNITS: ReadonlySet<Locale> = new Set<Locale>(["ja", "ko", "zh-CN"]);

/** A window as text: "up to", n and the unit, or a built-in tier's fixed text, or "" for none. */
export function tierWindowText(window: TierWindow, locale: Locale, t: SendTranslate): string {
  switch (window.kind) {
    case "none":
      return "";
    case "fixed":
      return t(FIXED_WINDOW_KEYS[window.tier]);
    case "count": {
      const [one, many] = UNIT_KEYS[window.unit];
      const unit = t(window.count === 1 ? one : many);
      const gap = CLOSED_UNITS.has(locale) ? "" : " ";
      return `${t("txUpTo")} ${String(window.count)}${gap}${unit}`;
    }
  }
}

/** The dialog's text of a failure of authorising or signing. */
export function dialogText(error: unknown, t: SendTranslate): string {
  const message: DialogMessage = dialogMessage(error);
  switch (message.key) {
    case "raw":
      return message.text;
    case "txAuthUnavailableCode":
      return t("txAuthUnavailableCode", { code: message.code });
    default:
      return t(message.key);
  }
}

// English text → key, for messages that travel as English errors.
const KEY_OF_ENGLISH: ReadonlyMap<string, SendKey> = new Map(
  (Object.entries(englishSend) as [SendKey, string][]).reverse().map(([key, text]) => [text, key]),
);

/**
 * A message raised in English, in `locale` when it is one of the Send
 * texts; any other message (a check's reason, the service's own words) as
 * it is.
 */
export function sendMessageText(message: string, locale: Locale, dictionary: SendDictionary = SEND_DICTIONARY): string {
  const key = KEY_OF_ENGLISH.get(message);
  return key === undefined ? message : sendText(locale, key, undefined, dictionary);
}
