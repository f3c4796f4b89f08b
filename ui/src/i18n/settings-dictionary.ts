// The settings-and-security dictionary, assembled and checked when the interface loads.
import type { LocaleTexts, SettingsSecurityKey } from "./dictionary-types";
import type { Locale } from "./locales";
import { SUPPORTED_LOCALES } from "./locales";
import { ENGLISH, TRANSLATIONS } from "./translations";

export type SettingsSecurityTable = Readonly<Record<SettingsSecurityKey, string>>;

/** True when `set` holds exactly the keys of `keys`, each with a text. */
function isComplete(set: Readonly<Record<string, unknown>>, keys: readonly string[]): boolean {
  const entries = Object.keys(set);
  return (
    entries.length === keys.length &&
    keys.every((key) => Object.hasOwn(set, key) && typeof set[key] === "string")
  );
}

/**
 * Builds each locale's settings-and-security table, its own texts laid over
 * the English ones. A locale whose settings or security set does not match
 * the English key list is a build fault, and stops the load with
 * "Incomplete settings translations: <locale>" or
 * "Incomplete security translations: <locale>".
 */
export function assembleSettingsSecurity(
  translations: Readonly<Record<Locale, Pick<LocaleTexts, "settings" | "security">>>,
): Readonly<Record<Locale, SettingsSecurityTable>> {
  const settingsKeys = Object.keys(ENGLISH.settings);
  const securityKeys = Object.keys(ENGLISH.security);
  const tables = {} as Record<Locale, SettingsSecurityTable>;
  for (const locale of SUPPORTED_LOCALES) {
    const { settings, security } = translations[locale];
    if (!isComplete(settings, settingsKeys)) {
      throw new Error(`Incomplete settings translations: ${locale}`);
    }
    if (!isComplete(security, securityKeys)) {
      throw new Error(`Incomplete security translations: ${locale}`);
    }
    tables[locale] = { ...ENGLISH.settings, ...ENGLISH.security, ...settings, ...security };
  }
  return tables;
}

export const SETTINGS_SECURITY: Readonly<Record<Locale, SettingsSecurityTable>> =
  assembleSettingsSecurity(TRANSLATIONS);

/** The settings-and-security text of `key` in `locale`, if the dictionary has one. */
export function settingsSecurityText(locale: Locale, key: string): string | undefined {
  const table: Readonly<Record<string, string>> = SETTINGS_SECURITY[locale];
  return Object.hasOwn(table, key) ? table[key] : undefined;
}
