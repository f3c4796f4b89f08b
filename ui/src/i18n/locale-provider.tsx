// Holds the active locale for the whole interface.
import type { ReactNode } from "react";
import { useCallback, useLayoutEffect, useMemo, useState } from "react";

import type { GlobalKey } from "./dictionary-types";
import { globalText } from "./global-dictionary";
import type { LocaleContextValue } from "./locale-context";
import { LocaleContext } from "./locale-context";
import type { Locale } from "./locales";
import { directionOf, isLocale } from "./locales";
import type { LocaleStorage } from "./stored-locale";
import { pageStorage } from "../storage/page-storage";
import { readSignedOutLocale, writeStoredLocale } from "./stored-locale";

export interface LocaleProviderProps {
  readonly children?: ReactNode;
  /** The fully signed-in wallet's id, or null when no wallet is signed in. */
  readonly walletId?: string | null;
  /**
   * The `language` of the signed-in wallet's preferences as the service sent
   * it (undefined while they load). Only a supported code is used.
   */
  readonly preferenceLanguage?: unknown;
  /** Where the user's choice is kept; the page's local storage by default. */
  readonly storage?: LocaleStorage | null;
  /**
   * The locale this computer last showed a signed-in wallet in: shown
   * without a signed-in wallet when the user has stored no choice.
   */
  readonly lastUsedLocale?: Locale | null;
}

interface Choice {
  readonly locale: Locale;
  /** The signed-in wallet the choice was made for. */
  readonly walletId: string | null;
  /** The preference language last applied for that wallet. */
  readonly preference: Locale | null;
}

/**
 * Chooses the active locale: the stored choice at start and again whenever
 * the signed-in wallet changes; the signed-in wallet's preference language
 * whenever it arrives or changes; the setters at once. Keeps the document's
 * language and direction in step with it.
 */
export function LocaleProvider({
  children,
  walletId = null,
  preferenceLanguage,
  storage,
  lastUsedLocale = null,
}: LocaleProviderProps) {
  const store = storage === undefined ? pageStorage() : storage;
  const preference = walletId !== null && isLocale(preferenceLanguage) ? preferenceLanguage : null;

  const [choice, setChoice] = useState<Choice>(() => ({
    locale: preference ?? readSignedOutLocale(store, lastUsedLocale),
    walletId,
    preference,
  }));

  // Follow the sign-in during render, so no frame shows the previous
  // wallet's language.
  let current = choice;
  if (walletId !== choice.walletId || preference !== choice.preference) {
    const walletChanged = walletId !== choice.walletId;
    let locale = walletChanged ? readSignedOutLocale(store, lastUsedLocale) : choice.locale;
    if (preference !== null && (walletChanged || preference !== choice.preference)) {
      locale = preference;
    }
    current = { locale, walletId, preference };
    setChoice(current);
  }
  const locale = current.locale;

  useLayoutEffect(() => {
    const root = document.documentElement;
    root.lang = locale;
    root.dir = directionOf(locale);
  }, [locale]);

  const setLocale = useCallback(
    (next: Locale) => {
      if (!isLocale(next)) {
        return;
      }
      writeStoredLocale(store, next);
      setChoice((previous) => ({ ...previous, locale: next }));
    },
    [store],
  );

  const setAuthenticatedLocale = useCallback((next: Locale) => {
    if (!isLocale(next)) {
      return;
    }
    setChoice((previous) => ({ ...previous, locale: next }));
  }, []);

  const t = useCallback((key: GlobalKey) => globalText(locale, key), [locale]);

  const value = useMemo<LocaleContextValue>(
    () => ({ locale, setLocale, setAuthenticatedLocale, t }),
    [locale, setLocale, setAuthenticatedLocale, t],
  );

  return <LocaleContext.Provider value={value}>{children}</LocaleContext.Provider>;
}
