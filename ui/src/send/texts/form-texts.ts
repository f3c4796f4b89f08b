// The Send form's feedback texts by locale, and the send-form schema's texts
// in the user's language.
import type { Locale, PlaceholderValues, ScreenDictionary } from "../../i18n";
import { fillPlaceholders, screenEntry } from "../../i18n";
import { formatBtc } from "../../i18n/numbers";
import { notationExamples } from "../../payments/btc-text";
import type { FiatRefusal } from "../../payments/fiat";
import { fiatExamples } from "../../payments/fiat";
import type { SendFormTexts } from "../../payments/send-form-schema";
import type { FormTextKey, FormTexts } from "./form-texts-en";
import { FORM_TEXTS_EN } from "./form-texts-en";
import {
  formAr,
  formDe,
  formEs,
  formFa,
  formFr,
  formHi,
  formId,
  formIt,
  formJa,
  formKo,
  formNl,
  formPl,
  formPtBr,
  formRu,
  formTr,
  formVi,
  formZhCn,
} from "./form-texts-locales";

export type { FormTextKey, FormTexts } from "./form-texts-en";

/** What an amount field says about its text: the Send amount and every other field that reads an amount. */
export type AmountMessage =
  | {
      readonly key:
        | "amountPattern"
        | "amountTooSmall"
        | "amountTooLarge"
        | "btcNotation"
        | "satsDigits"
        | FiatRefusal
        | "fiatNoRate";
    }
  | { readonly key: "aboveBalance"; readonly sats: bigint };

export const FORM_TEXTS: ScreenDictionary<FormTexts> = {
  "en-US": FORM_TEXTS_EN,
  "en-CA": FORM_TEXTS_EN,
  fr: formFr,
  "fr-CA": formFr,
  de: formDe,
  it: formIt,
  es: formEs,
  "pt-BR": formPtBr,
  ru: formRu,
  hi: formHi,
  ja: formJa,
  ko: formKo,
  id: formId,
  vi: formVi,
  tr: formTr,
  nl: formNl,
  pl: formPl,
  fa: formFa,
  "zh-CN": formZhCn,
  ar: formAr,
};

export function formText(locale: Locale, key: FormTextKey, values?: PlaceholderValues): string {
  return fillPlaceholders(screenEntry(FORM_TEXTS, locale)[key], values);
}

/** The send-form schema's texts in `locale`. */
export function sendFormTexts(locale: Locale): SendFormTexts {
  const texts = screenEntry(FORM_TEXTS, locale);
  return {
    amountPattern: texts.amountPattern,
    amountTooSmall: amountMessageText({ key: "amountTooSmall" }, locale),
    amountTooLarge: texts.amountTooLarge,
    recipientRequired: texts.recipientRequired,
    bidiControls: texts.bidiControls,
  };
}

/** An amount field's message in `locale`, with the figures its text names. */
export function amountMessageText(message: AmountMessage, locale: Locale): string {
  switch (message.key) {
    case "aboveBalance":
      return formText(locale, "aboveBalance", { amount: formatBtc(locale, message.sats) });
    case "amountTooSmall":
      return formText(locale, "amountTooSmall", { amount: formatBtc(locale, 1n) });
    case "btcNotation":
    case "satsDigits":
      return formText(locale, message.key, notationExamples(locale));
    case "fiatNotation":
    case "fiatDecimalSeparator":
      return formText(locale, message.key, fiatExamples(locale));
    default:
      return formText(locale, message.key);
  }
}
