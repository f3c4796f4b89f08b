import type { ReactNode } from "react";
import { useLayoutEffect, useMemo, useSyncExternalStore } from "react";

import { useAutoLockPreference } from "../settings/auto-lock/use-auto-lock-preference";
import { themeOf } from "./read-as";
import { applyTheme, resolveTheme, systemColorScheme } from "./theme";
import { useWalletPreferences } from "./use-wallet-preferences";

function pageMatchMedia() {
  return typeof window.matchMedia === "function" ? window.matchMedia.bind(window) : undefined;
}

/**
 * Shows the signed-in wallet's theme on the whole document; without a
 * signed-in wallet, or while its preferences load, the theme is dark. Also
 * keeps the native auto-lock policy in step with the saved choice.
 */
export function ThemeProvider({ children }: { readonly children?: ReactNode }) {
  useAutoLockPreference();
  const { data } = useWalletPreferences();
  const system = useMemo(() => systemColorScheme(pageMatchMedia()), []);
  const systemPrefersDark = useSyncExternalStore(system.subscribe, system.prefersDark);
  const theme = resolveTheme(themeOf(data), systemPrefersDark);

  useLayoutEffect(() => {
    applyTheme(document.documentElement, theme);
  }, [theme]);

  return <>{children}</>;
}
