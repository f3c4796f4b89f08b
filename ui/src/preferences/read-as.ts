// How the signed-in wallet's preferences read when a member is absent (or
// not one the interface knows): the service stores only what was saved.
import type { WalletPreferences } from "../api/client/wallet-preferences";
import {
  WalletPreferencesAutoLock,
  WalletPreferencesPreferredFiat,
  WalletPreferencesTheme,
} from "../api/client/value-sets";
import type { Locale } from "../i18n";
import { isLocale } from "../i18n";

type Stored = WalletPreferences | null | undefined;

function member<T extends string>(values: Readonly<{ [key: string]: T }>, value: unknown): T | undefined {
  return Object.values(values).find((known) => known === value);
}

export function themeOf(preferences: Stored): WalletPreferencesTheme {
  return member(WalletPreferencesTheme, preferences?.theme) ?? "dark";
}

/** The wallet's language, else the locale kept on this computer. */
export function languageOf(preferences: Stored, storedLocale: Locale): Locale {
  const language = preferences?.language;
  return isLocale(language) ? language : storedLocale;
}

export function preferredFiatOf(preferences: Stored): WalletPreferencesPreferredFiat {
  return member(WalletPreferencesPreferredFiat, preferences?.preferredFiat) ?? "USD";
}

/** The saved auto-lock choice; null leaves the native policy as it is. */
export function autoLockOf(preferences: Stored): WalletPreferencesAutoLock | null {
  return member(WalletPreferencesAutoLock, preferences?.autoLock) ?? null;
}

/** What Settings shows as the auto-lock choice. */
export function shownAutoLockOf(preferences: Stored): WalletPreferencesAutoLock {
  return autoLockOf(preferences) ?? "15m";
}

export interface NotificationSwitches {
  readonly notificationsEnabled: boolean;
  readonly incomingTransactionNotifications: boolean;
  readonly completedTransactionNotifications: boolean;
  readonly securityNotifications: boolean;
  readonly updateNotifications: boolean;
  readonly showTransactionAmounts: boolean;
}

/**
 * The in-app notification switches. The master switch and amounts are off
 * unless set to true; each kind is on unless set to false.
 */
export function notificationSwitchesOf(preferences: Stored): NotificationSwitches {
  return {
    notificationsEnabled: preferences?.notificationsEnabled === true,
    incomingTransactionNotifications: preferences?.incomingTransactionNotifications !== false,
    completedTransactionNotifications: preferences?.completedTransactionNotifications !== false,
    securityNotifications: preferences?.securityNotifications !== false,
    updateNotifications: preferences?.updateNotifications !== false,
    showTransactionAmounts: preferences?.showTransactionAmounts === true,
  };
}
