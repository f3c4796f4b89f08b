import { describe, expect, it } from "vitest";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import {
  autoLockOf,
  languageOf,
  notificationSwitchesOf,
  preferredFiatOf,
  shownAutoLockOf,
  themeOf,
} from "./read-as";

// The service may send members the interface does not know; they read as absent.
const odd = { theme: "sepia", language: "xx", preferredFiat: "XAU", autoLock: "5m" } as unknown as WalletPreferences;

describe("reading a preferences record", () => {
  it.each([
    ["nothing loaded", undefined, { theme: "dark", language: "ja", fiat: "USD", autoLock: null, shown: "15m" }],
    ["an empty record", {}, { theme: "dark", language: "ja", fiat: "USD", autoLock: null, shown: "15m" }],
    ["unknown values", odd, { theme: "dark", language: "ja", fiat: "USD", autoLock: null, shown: "15m" }],
    [
      "saved values",
      { theme: "system", language: "ar", preferredFiat: "KRW", autoLock: "never" } as const,
      { theme: "system", language: "ar", fiat: "KRW", autoLock: "never", shown: "never" },
    ],
  ])("%s", (_, record, expected) => {
    expect({
      theme: themeOf(record),
      language: languageOf(record, "ja"),
      fiat: preferredFiatOf(record),
      autoLock: autoLockOf(record),
      shown: shownAutoLockOf(record),
    }).toEqual(expected);
  });

  it("keeps notifications off and each kind on until set otherwise", () => {
    expect(notificationSwitchesOf(undefined)).toEqual({
      notificationsEnabled: false,
      incomingTransactionNotifications: true,
      completedTransactionNotifications: true,
      securityNotifications: true,
      updateNotifications: true,
      showTransactionAmounts: false,
    });
    expect(
      notificationSwitchesOf({
        notificationsEnabled: true,
        incomingTransactionNotifications: false,
        completedTransactionNotifications: false,
        securityNotifications: false,
        updateNotifications: false,
        showTransactionAmounts: true,
      }),
    ).toEqual({
      notificationsEnabled: true,
      incomingTransactionNotifications: false,
      completedTransactionNotifications: false,
      securityNotifications: false,
      updateNotifications: false,
      showTransactionAmounts: true,
    });
  });
});
