// The user's own locale choice on this computer.
import type { Locale } from "./locales";
import { DEFAULT_LOCALE, isLocale } from "./locales";

export const LOCALE_STORAGE_KEY = "ombrevale-locale";

export type LocaleStorage = Pick<Storage, "getItem" | "setItem">;

export { pageStorage } from "../storage/page-storage";

/**
 * The stored choice. A missing, unreadable or unsupported value counts as
 * en-US; it is left in storage as it is, so only the user's next pick
 * replaces it.
 */
export function readStoredLocale(storage: LocaleStorage | null): Locale {
  try {
    const value = storage?.getItem(LOCALE_STORAGE_KEY);
    return isLocale(value) ? value : DEFAULT_LOCALE;
  } catch {
    return DEFAULT_LOCALE;
  }
}

/** Stores `locale` as the user's choice. A refusing storage keeps the previous choice. */
export function writeStoredLocale(storage: LocaleStorage | null, locale: Locale): void {
  try {
    storage?.setItem(LOCALE_STORAGE_KEY, locale);
  } catch {
    // Private mode or a full quota: the choice holds for this page only.
  }
}
