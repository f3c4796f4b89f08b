import { describe, expect, it } from "vitest";

import { translate } from "../i18n";
import type { NotificationPreferences, WatchedEntry } from "./notifications";
import { notificationAllowed, notificationContent, NotificationTracker, pageEntries } from "./notifications";

const entry = (id: string, status: string, type = "sent"): WatchedEntry => ({
  id,
  status,
  type,
  title: `Payment ${id}`,
  description: `0.5 BTC to ${id}`,
});

describe("NotificationTracker", () => {
  it("stays silent on the first page, then answers new entries and changed statuses once", () => {
    const tracker = new NotificationTracker();
    expect(tracker.observe("w-1", [entry("a", "pending"), entry("b", "completed")])).toEqual([]);
    expect(tracker.observe("w-1", [entry("a", "pending"), entry("b", "completed")])).toEqual([]);
    expect(
      tracker.observe("w-1", [entry("c", "pending"), entry("a", "completed"), entry("b", "completed")]),
    ).toEqual([entry("c", "pending"), entry("a", "completed")]);
    expect(tracker.observe("w-1", [entry("c", "pending"), entry("a", "completed")])).toEqual([]);
  });

  it("starts over, silently, for another wallet and after a reset", () => {
    const tracker = new NotificationTracker();
    tracker.observe("w-1", [entry("a", "pending")]);
    expect(tracker.observe("w-2", [entry("a", "completed"), entry("z", "pending")])).toEqual([]);
    expect(tracker.observe("w-2", [entry("y", "pending")])).toEqual([entry("y", "pending")]);
    tracker.reset();
    expect(tracker.observe("w-2", [entry("x", "pending")])).toEqual([]);
  });
});

describe("notificationAllowed", () => {
  const on: NotificationPreferences = { notificationsEnabled: true };
  it.each<[string, NotificationPreferences | undefined, WatchedEntry, boolean]>([
    ["preferences not loaded", undefined, entry("a", "pending"), false],
    ["notifications absent", {}, entry("a", "pending"), false],
    ["notifications off", { notificationsEnabled: false }, entry("a", "pending", "security"), false],
    ["notifications on as text", { notificationsEnabled: "true" }, entry("a", "pending"), false],
    ["received, switches absent", on, entry("a", "pending", "received"), true],
    ["received, incoming off", { ...on, incomingTransactionNotifications: false }, entry("a", "pending", "received"), false],
    ["received completed, completed off", { ...on, completedTransactionNotifications: false }, entry("a", "completed", "received"), false],
    ["received pending, completed off", { ...on, completedTransactionNotifications: false }, entry("a", "pending", "received"), true],
    ["security", on, entry("a", "recorded", "security"), true],
    ["security off", { ...on, securityNotifications: false }, entry("a", "recorded", "security"), false],
    ["security, completed off", { ...on, completedTransactionNotifications: false }, entry("a", "recorded", "security"), true],
    ["update", on, entry("a", "available", "update"), true],
    ["update off", { ...on, updateNotifications: false }, entry("a", "available", "update"), false],
    ["sent", on, entry("a", "pending"), true],
    ["sent, completed off", { ...on, completedTransactionNotifications: false }, entry("a", "pending"), false],
    ["sent, incoming off", { ...on, incomingTransactionNotifications: false }, entry("a", "completed"), true],
    ["no type, completed off", { ...on, completedTransactionNotifications: false }, { id: "a", status: "pending" }, false],
  ])("%s: %s", (_case, preferences, watched, allowed) => {
    expect(notificationAllowed(preferences, watched)).toBe(allowed);
  });
});

describe("notificationContent", () => {
  it.each<[string, WatchedEntry, string, string]>([
    ["security", entry("a", "recorded", "security"), "Security activity", "Security event recorded"],
    ["update", entry("a", "available", "update"), "Product updates", "Product update available"],
    ["received", entry("a", "completed", "received"), "Incoming transactions", "Incoming amount hidden"],
    ["a completed send", entry("a", "completed"), "Completed transfers", "Completed amount hidden"],
    ["a status change", entry("a", "failed"), "Transaction update", "Transaction status changed"],
  ])("hides the amounts of %s", (_case, watched, title, description) => {
    expect(notificationContent({ showTransactionAmounts: false }, watched, "en-US")).toEqual({ title, description });
    expect(notificationContent(undefined, watched, "en-US")).toEqual({ title, description });
  });

  it("uses the locale's texts, and the entry's own with amounts shown", () => {
    expect(notificationContent({}, entry("a", "completed", "received"), "de")).toEqual({
      title: translate("de", "incomingTransactions"),
      description: translate("de", "incomingAmountHidden"),
    });
    // The fixed title is the same in every locale.
    expect(notificationContent({}, entry("a", "failed"), "de").title).toBe("Transaction update");
    expect(notificationContent({ showTransactionAmounts: true }, entry("a", "failed"), "de")).toEqual({
      title: "Payment a",
      description: "0.5 BTC to a",
    });
  });
});

describe("pageEntries", () => {
  it("reads the entries of a page and drops what is not one", () => {
    expect(
      pageEntries({ items: [{ id: "a", type: "received", status: 3, title: "T" }, { status: "x" }, null, "b"] }),
    ).toEqual([{ id: "a", type: "received", status: undefined, title: "T", description: undefined }]);
    expect(pageEntries({ total: 0 })).toBeNull();
    expect(pageEntries(undefined)).toBeNull();
  });
});
