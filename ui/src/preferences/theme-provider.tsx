import type { ReactNode } from "react";
import { useEffect, useLayoutEffect, useMemo, useSyncExternalStore } from "react";

import { useLocale } from "../i18n";
import { useAutoLockPreference } from "../settings/auto-lock/use-auto-lock-preference";
import type { StorageLike } from "../storage/page-storage";
import { pageStorage } from "../storage/page-storage";
import { readLastAppearance, writeLastAppearance } from "./last-appearance";
import { themeOf } from "./read-as";
import { applyTheme, resolveTheme, systemColorScheme } from "./theme";
import { useWalletPreferences } from "./use-wallet-preferences";

function pageMatchMedia() {
  return typeof window.matchMedia === "function" ? window.matchMedia.bind(window) : undefined;
}

/**
 * Shows the signed-in wallet's theme on the whole document. Without a
 * signed-in wallet, or while its preferences load, the theme this computer
 * last showed a wallet in (dark when there is none), so that the lock screens
 * after a restart look as the user left them; the language and theme shown
 * to a signed-in wallet are kept for that. Also keeps the native auto-lock
 * policy in step with the saved choice.
 */
export function ThemeProvider({
  children,
  storage,
}: {
  readonly children?: ReactNode;
  /** Where the last appearance is kept; the page's local storage by default. */
  readonly storage?: StorageLike | null;
}) {
  useAutoLockPreference();
  const store = storage === undefined ? pageStorage() : storage;
  const { data } = useWalletPreferences();
  const { locale } = useLocale();
  const system = useMemo(() => systemColorScheme(pageMatchMedia()), []);
  const systemPrefersDark = useSyncExternalStore(system.subscribe, system.prefersDark);
  const preference = data === undefined ? (readLastAppearance(store).theme ?? "dark") : themeOf(data);
  const theme = resolveTheme(preference, systemPrefersDark);

  useLayoutEffect(() => {
    applyTheme(document.documentElement, theme);
  }, [theme]);

  useEffect(() => {
    if (data !== undefined) {
      writeLastAppearance(store, { locale, theme: preference });
    }
  }, [data, locale, preference, store]);

  return <>{children}</>;
}
