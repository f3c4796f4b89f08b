// The localisation module's public face.
export { ACCESS_TEXT_KEYS, ACCESS_TEXTS, accessText } from "./access-texts";
export type {
  AccessTextKey,
  GlobalKey,
  SecurityKey,
  SettingsKey,
  SettingsSecurityKey,
} from "./dictionary-types";
export type { LocaleContextValue } from "./locale-context";
export { useLocale } from "./locale-context";
export type { LocaleProviderProps } from "./locale-provider";
export { LocaleProvider } from "./locale-provider";
export type { Direction, Locale } from "./locales";
export { DEFAULT_LOCALE, directionOf, isEnglishLocale, isLocale, SUPPORTED_LOCALES } from "./locales";
export type { PlaceholderValues } from "./placeholders";
export { aroundPlaceholder, fillPlaceholders } from "./placeholders";
export type { ScreenDictionary, ScreenLookupOptions } from "./screen-dictionary";
export { screenEntry } from "./screen-dictionary";
export { LOCALE_STORAGE_KEY } from "./stored-locale";
export type { Translate, TranslationKey } from "./use-translation";
export { translate, useTranslation } from "./use-translation";
