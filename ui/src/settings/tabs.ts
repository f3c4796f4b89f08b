// The Settings tabs and their keys: arrows move and wrap, Home and End jump.
// The side arrows follow the reading direction: in a right-to-left page the
// next tab sits to the left, so Arrow Left moves to it.
import type { Direction } from "../i18n";

export const SETTINGS_TABS = ["profile", "appearance", "security", "notifications", "contacts"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

function step(key: string, direction: Direction): 1 | -1 | null {
  const forward = direction === "rtl" ? "ArrowLeft" : "ArrowRight";
  const back = direction === "rtl" ? "ArrowRight" : "ArrowLeft";
  if (key === "ArrowDown" || key === forward) {
    return 1;
  }
  if (key === "ArrowUp" || key === back) {
    return -1;
  }
  return null;
}

/** The tab a key selects from `current` in a page of `direction`, or null for a key the tab list does not take. */
export function tabForKey(current: SettingsTab, key: string, direction: Direction = "ltr"): SettingsTab | null {
  const index = SETTINGS_TABS.indexOf(current);
  const count = SETTINGS_TABS.length;
  if (key === "Home") {
    return SETTINGS_TABS[0];
  }
  if (key === "End") {
    return SETTINGS_TABS[count - 1] ?? null;
  }
  const move = step(key, direction);
  return move === null ? null : (SETTINGS_TABS[(index + count + move) % count] ?? null);
}
