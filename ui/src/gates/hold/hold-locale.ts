// The language the security-hold screen speaks for a held wallet. The access
// gate writes the interface's locale while the wallet is fully signed in, so
// a hold found at a later start (before any sign-in or preference read)
// still shows in the language the user last used with that wallet.
import type { Locale } from "../../i18n/locales";
import { isLocale } from "../../i18n/locales";
import type { StorageLike } from "../../storage/page-storage";
import { GuardedStorage } from "../../storage/page-storage";

export const HOLD_LOCALE_KEY_PREFIX = "ombrevale:hold-locale:v1:";

export function holdLocaleKey(walletIdentityPublicKey: string): string {
  return HOLD_LOCALE_KEY_PREFIX + walletIdentityPublicKey;
}

/** Stores `locale` for the wallet; a refusing storage is ignored (the hold screen then speaks the interface's locale). */
export function writeHoldLocale(
  storage: StorageLike | null,
  walletIdentityPublicKey: string,
  locale: Locale,
): void {
  new GuardedStorage(storage).write(holdLocaleKey(walletIdentityPublicKey), locale);
}

/** The stored locale of the wallet when it is a supported one, else null. */
export function readHoldLocale(
  storage: StorageLike | null,
  walletIdentityPublicKey: string,
): Locale | null {
  const value = new GuardedStorage(storage).read(holdLocaleKey(walletIdentityPublicKey));
  return isLocale(value) ? value : null;
}
