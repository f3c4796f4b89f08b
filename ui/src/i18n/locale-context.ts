// The locale context every component reads.
import { createContext, useContext } from "react";

import type { GlobalKey } from "./dictionary-types";
import { globalText } from "./global-dictionary";
import type { Locale } from "./locales";
import { DEFAULT_LOCALE } from "./locales";

export interface LocaleContextValue {
  /** The active locale. */
  readonly locale: Locale;
  /** Makes `locale` active and stores it as the user's choice on this computer. */
  readonly setLocale: (locale: Locale) => void;
  /** Makes `locale` active for the signed-in wallet without touching the stored choice. */
  readonly setAuthenticatedLocale: (locale: Locale) => void;
  /** The global text of `key` in the active locale, or the key itself when there is none. */
  readonly t: (key: GlobalKey) => string;
}

const doNothing = (): void => undefined;

/** What a component sees outside the provider: English, with setters that do nothing. */
export const OUTSIDE_PROVIDER: LocaleContextValue = {
  locale: DEFAULT_LOCALE,
  setLocale: doNothing,
  setAuthenticatedLocale: doNothing,
  t: (key) => globalText(DEFAULT_LOCALE, key),
};

export const LocaleContext = createContext<LocaleContextValue>(OUTSIDE_PROVIDER);

export function useLocale(): LocaleContextValue {
  return useContext(LocaleContext);
}
