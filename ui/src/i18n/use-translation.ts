// The lookup that screens use: settings-and-security texts first, then global texts.
import { useCallback } from "react";

import type { GlobalKey, SettingsSecurityKey } from "./dictionary-types";
import { globalText } from "./global-dictionary";
import { useLocale } from "./locale-context";
import type { Locale } from "./locales";
import type { PlaceholderValues } from "./placeholders";
import { fillPlaceholders } from "./placeholders";
import { settingsSecurityText } from "./settings-dictionary";

export type TranslationKey = GlobalKey | SettingsSecurityKey;

export type Translate = (key: TranslationKey, values?: PlaceholderValues) => string;

/**
 * The text of `key` in `locale`: the settings-and-security dictionary's,
 * else the global one's, else the key; then every "{name}" is filled.
 */
export function translate(locale: Locale, key: TranslationKey, values?: PlaceholderValues): string {
  const text = settingsSecurityText(locale, key) ?? globalText(locale, key);
  return fillPlaceholders(text, values);
}

export function useTranslation(): { readonly locale: Locale; readonly t: Translate } {
  const { locale } = useLocale();
  const t = useCallback<Translate>((key, values) => translate(locale, key, values), [locale]);
  return { locale, t };
}
