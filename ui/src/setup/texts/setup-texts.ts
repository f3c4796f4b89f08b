// The setup dictionary: the texts of the set-up screen and its panels, per
// locale. A locale's text, else the US English one, else the global
// dictionary's, else the key itself; then every "{{name}}" is filled.
import { isEnglishLocale, type Locale } from "../../i18n";
import { globalText } from "../../i18n/global-dictionary";
import { setupEnglish, type SetupKey, type SetupTable } from "./en-US";
import { SETUP_TRANSLATIONS } from "./translations";

export type { SetupKey } from "./en-US";

export type SetupValues = Readonly<Record<string, string | number>>;

/** Canadian English: US English with three texts of its own. */
const CANADIAN: SetupTable = {
  authenticatorEnrollment: "Authenticator Enrolment",
  authenticatorEnrollmentUnavailable: "Authenticator enrolment unavailable",
  localLockPassword: "For locking on this computer (12+ characters)",
};

export const SETUP_DICTIONARY: Readonly<Record<Locale, SetupTable>> = {
  ...SETUP_TRANSLATIONS,
  "en-US": setupEnglish,
  "en-CA": { ...setupEnglish, ...CANADIAN },
  "fr-CA": { ...SETUP_TRANSLATIONS.fr, ...SETUP_TRANSLATIONS["fr-CA"] },
};

const PLACEHOLDER = /\{\{([A-Za-z][A-Za-z0-9_]*)\}\}/g;

/** Fills every "{{name}}" that has a value, in one pass; others stay as written. */
export function fillSetupPlaceholders(text: string, values?: SetupValues): string {
  if (values === undefined) {
    return text;
  }
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

function own(table: SetupTable, key: string): string | undefined {
  return Object.hasOwn(table, key) ? (table as Readonly<Record<string, string>>)[key] : undefined;
}

export function setupText(locale: Locale, key: SetupKey | (string & {}), values?: SetupValues): string {
  const global = globalText(locale, key);
  const text =
    own(SETUP_DICTIONARY[locale], key) ?? own(setupEnglish, key) ?? (global !== key ? global : key);
  return fillSetupPlaceholders(text, values);
}

/**
 * True when `locale` shows `key` in US English although it speaks another
 * language: its own table lacks the key and the lookup fell back. Such a
 * text is shown marked English.
 */
export function setupTextIsEnglish(locale: Locale, key: SetupKey): boolean {
  return !isEnglishLocale(locale) && own(SETUP_DICTIONARY[locale], key) === undefined;
}
