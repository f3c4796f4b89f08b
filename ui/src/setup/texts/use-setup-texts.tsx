// The setup dictionary as the panels show it: a text the locale lacks falls
// back to US English and is then shown marked English, so that a Persian
// page reads "Encrypted packages stored on this account:" with its colon at
// the end and a screen reader speaks it as English.
import type { ReactNode } from "react";
import { useMemo } from "react";

import { type Locale, useLocale } from "../../i18n";
import { ENGLISH_MARKS, LocalisedText } from "../../i18n/EnglishText";
import type { PanelMessage } from "../panel-message";
import { type SetupKey, type SetupValues, setupText, setupTextIsEnglish } from "./setup-texts";

export interface SetupTexts {
  readonly locale: Locale;
  /** The plain text: for a value, a label read by assistive technology, an attribute. */
  readonly text: (key: SetupKey, values?: SetupValues) => string;
  /** The text for the screen, marked English where the locale falls back to it. */
  readonly shown: (key: SetupKey, values?: SetupValues) => ReactNode;
  /** The text as a message line's sentence. */
  readonly sentence: (key: SetupKey, values?: SetupValues) => PanelMessage;
  /**
   * The marks of an element that holds only `key`'s text (an option list
   * whose options are it, a field whose content runs left to right whatever
   * the page, as an address or a recovery phrase does): English ones where
   * it fell back.
   */
  readonly marks: (key: SetupKey) => Partial<typeof ENGLISH_MARKS>;
  /**
   * The marks of a field whose placeholder is `key`'s text and whose content
   * is the user's: its language where it fell back to English, never its
   * direction, so that a password field keeps the page's like the fields
   * beside it.
   */
  readonly placeholderMarks: (key: SetupKey) => { readonly lang?: "en" };
}

export function setupTexts(locale: Locale): SetupTexts {
  const text = (key: SetupKey, values?: SetupValues) => setupText(locale, key, values);
  const english = (key: SetupKey) => setupTextIsEnglish(locale, key);
  return {
    locale,
    text,
    shown: (key, values) => <LocalisedText text={text(key, values)} english={english(key)} />,
    sentence: (key, values) => ({ sentence: text(key, values), english: english(key) }),
    marks: (key) => (english(key) ? ENGLISH_MARKS : {}),
    placeholderMarks: (key) => (english(key) ? { lang: ENGLISH_MARKS.lang } : {}),
  };
}

/** The setup texts of the active locale: the same object while the locale stays. */
export function useSetupTexts(): SetupTexts {
  const { locale } = useLocale();
  return useMemo(() => setupTexts(locale), [locale]);
}
