// Which theme the window shows, and putting it on the document.
import type { WalletPreferencesTheme } from "../api/client/value-sets";

export type AppliedTheme = "light" | "dark";

export const SYSTEM_DARK_QUERY = "(prefers-color-scheme: dark)";

/** "system" follows the operating system's colour scheme; "light" and "dark" apply as they are. */
export function resolveTheme(preference: WalletPreferencesTheme, systemPrefersDark: boolean): AppliedTheme {
  if (preference === "system") {
    return systemPrefersDark ? "dark" : "light";
  }
  return preference;
}

/** Sets `theme` as the root's class (the other one removed) and colour scheme. */
export function applyTheme(root: HTMLElement, theme: AppliedTheme): void {
  root.classList.remove(theme === "dark" ? "light" : "dark");
  root.classList.add(theme);
  root.style.colorScheme = theme;
}

export interface SystemColorScheme {
  readonly subscribe: (onChange: () => void) => () => void;
  /** True when the operating system asks for a dark scheme. */
  readonly prefersDark: () => boolean;
}

type MatchMedia = (query: string) => MediaQueryList;

/**
 * The operating system's colour-scheme preference, followed live. Where the
 * page cannot query it, it reads as dark, the interface's own default.
 */
export function systemColorScheme(matchMedia: MatchMedia | undefined): SystemColorScheme {
  const list = matchMedia?.(SYSTEM_DARK_QUERY);
  if (list === undefined) {
    return { subscribe: () => () => undefined, prefersDark: () => true };
  }
  return {
    subscribe(onChange) {
      list.addEventListener("change", onChange);
      return () => list.removeEventListener("change", onChange);
    },
    prefersDark: () => list.matches,
  };
}
