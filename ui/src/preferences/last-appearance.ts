// The language and theme this computer last showed a signed-in wallet in.
// The wallet's own preferences live with the wallet service and are read only
// once it is signed in; until then (after a restart, on the lock screens) the
// interface shows itself as it was last used here rather than in English and
// dark. One record, written while a wallet is signed in.
import type { WalletPreferencesTheme } from "../api/client/value-sets";
import type { Locale } from "../i18n/locales";
import { isLocale } from "../i18n/locales";
import type { StorageLike } from "../storage/page-storage";
import { GuardedStorage } from "../storage/page-storage";

export const LAST_APPEARANCE_KEY = "ombrevale.last-appearance.v1";

export interface LastAppearance {
  readonly locale: Locale | null;
  /** The theme preference ("system" keeps following the operating system). */
  readonly theme: WalletPreferencesTheme | null;
}

const THEMES: readonly string[] = ["dark", "light", "system"];

function isTheme(value: unknown): value is WalletPreferencesTheme {
  return typeof value === "string" && THEMES.includes(value);
}

/** The record; a member that is missing, unreadable or unknown reads as null. */
export function readLastAppearance(storage: StorageLike | null): LastAppearance {
  const text = new GuardedStorage(storage).read(LAST_APPEARANCE_KEY);
  let stored: unknown = null;
  try {
    stored = text === null ? null : JSON.parse(text);
  } catch {
    stored = null;
  }
  const record = typeof stored === "object" && stored !== null ? (stored as Record<string, unknown>) : {};
  return {
    locale: isLocale(record.locale) ? record.locale : null,
    theme: isTheme(record.theme) ? record.theme : null,
  };
}

/** Keeps what a signed-in wallet is shown in; a refusing storage keeps the previous record. */
export function writeLastAppearance(storage: StorageLike | null, appearance: { readonly locale: Locale; readonly theme: WalletPreferencesTheme }): void {
  const stored = readLastAppearance(storage);
  if (stored.locale === appearance.locale && stored.theme === appearance.theme) {
    return;
  }
  new GuardedStorage(storage).write(LAST_APPEARANCE_KEY, JSON.stringify({ locale: appearance.locale, theme: appearance.theme }));
}
