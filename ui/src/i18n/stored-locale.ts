// The user's own locale choice on this computer.
import type { StorageLike } from "../storage/page-storage";
import { GuardedStorage } from "../storage/page-storage";
import type { Locale } from "./locales";
import { DEFAULT_LOCALE, isLocale } from "./locales";

export const LOCALE_STORAGE_KEY = "ombrevale-locale";

export type LocaleStorage = StorageLike;

/**
 * The stored choice. A missing, unreadable or unsupported value counts as
 * en-US; it is left in storage as it is, so only the user's next pick
 * replaces it.
 */
export function readStoredLocale(storage: LocaleStorage | null): Locale {
  const value = new GuardedStorage(storage).read(LOCALE_STORAGE_KEY);
  return isLocale(value) ? value : DEFAULT_LOCALE;
}

/**
 * The locale to show without a signed-in wallet: the stored choice when one
 * is stored (an unsupported one counts as en-US, as above); with none, the
 * locale this computer last showed a signed-in wallet in, `lastUsed`, so
 * that the lock screens speak the language the user left them in.
 */
export function readSignedOutLocale(storage: LocaleStorage | null, lastUsed: Locale | null): Locale {
  const value = new GuardedStorage(storage).read(LOCALE_STORAGE_KEY);
  if (value === null) {
    return lastUsed ?? DEFAULT_LOCALE;
  }
  return isLocale(value) ? value : DEFAULT_LOCALE;
}

/**
 * Stores `locale` as the user's choice. A refusing storage (private mode, a
 * full quota) keeps the previous choice: the new one holds for this page only.
 */
export function writeStoredLocale(storage: LocaleStorage | null, locale: Locale): void {
  new GuardedStorage(storage).write(LOCALE_STORAGE_KEY, locale);
}
