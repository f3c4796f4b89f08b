// The Settings tabs and their keys: arrows move and wrap, Home and End jump.
export const SETTINGS_TABS = ["profile", "appearance", "security", "notifications", "contacts"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

/** The tab a key selects from `current`, or null for a key the tab list does not take. */
export function tabForKey(current: SettingsTab, key: string): SettingsTab | null {
  const index = SETTINGS_TABS.indexOf(current);
  const count = SETTINGS_TABS.length;
  switch (key) {
    case "ArrowDown":
    case "ArrowRight":
      return SETTINGS_TABS[(index + 1) % count] ?? null;
    case "ArrowUp":
    case "ArrowLeft":
      return SETTINGS_TABS[(index + count - 1) % count] ?? null;
    case "Home":
      return SETTINGS_TABS[0];
    case "End":
      return SETTINGS_TABS[count - 1] ?? null;
    default:
      return null;
  }
}
