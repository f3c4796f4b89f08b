// What the notification watcher shows for the wallet's activity: nothing for
// the first page it sees, then a toast for each new entry or changed status
// that the wallet's preferences allow.
import type { Locale } from "../i18n";
import { translate } from "../i18n";
import { withoutBidiControls } from "../shared/outside-text";

/** The members of an activity entry the watcher reads. */
export interface WatchedEntry {
  readonly id: string;
  readonly type?: string;
  readonly status?: string;
  readonly title?: string;
  readonly description?: string;
}

/** The notification switches of the wallet's preferences, as the service sent them. */
export interface NotificationPreferences {
  readonly notificationsEnabled?: unknown;
  readonly incomingTransactionNotifications?: unknown;
  readonly completedTransactionNotifications?: unknown;
  readonly securityNotifications?: unknown;
  readonly updateNotifications?: unknown;
  readonly showTransactionAmounts?: unknown;
}

export interface NotificationContent {
  readonly title: string;
  readonly description: string;
}

export const TRANSACTION_UPDATE_TITLE = "Transaction update";

/** Whether the preferences allow a toast for `entry`; never while they are not loaded. */
export function notificationAllowed(
  preferences: NotificationPreferences | undefined,
  entry: WatchedEntry,
): boolean {
  if (preferences?.notificationsEnabled !== true) {
    return false;
  }
  const completedOn = preferences.completedTransactionNotifications !== false;
  switch (entry.type) {
    case "received":
      return (
        preferences.incomingTransactionNotifications !== false &&
        (entry.status !== "completed" || completedOn)
      );
    case "security":
      return preferences.securityNotifications !== false;
    case "update":
      return preferences.updateNotifications !== false;
    default:
      return completedOn;
  }
}

/** The toast's texts: the entry's own with amounts shown, else fixed texts by kind. */
export function notificationContent(
  preferences: NotificationPreferences | undefined,
  entry: WatchedEntry,
  locale: Locale,
): NotificationContent {
  if (preferences?.showTransactionAmounts === true) {
    return { title: withoutBidiControls(entry.title ?? ""), description: withoutBidiControls(entry.description ?? "") };
  }
  const t = (key: Parameters<typeof translate>[1]) => translate(locale, key);
  switch (entry.type) {
    case "security":
      return { title: t("securityEvents"), description: t("securityEventRecorded") };
    case "update":
      return { title: t("productUpdates"), description: t("productUpdateAvailable") };
    case "received":
      return { title: t("incomingTransactions"), description: t("incomingAmountHidden") };
    default:
      return entry.status === "completed"
        ? { title: t("completedTransactions"), description: t("completedAmountHidden") }
        : { title: TRANSACTION_UPDATE_TITLE, description: t("transactionStatusChanged") };
  }
}

function textOrUndefined(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/** The entries of an activity page as the service sent it, or null when it is not one. */
export function pageEntries(page: unknown): WatchedEntry[] | null {
  const items: unknown = typeof page === "object" && page !== null ? (page as { items?: unknown }).items : undefined;
  if (!Array.isArray(items)) {
    return null;
  }
  const entries: WatchedEntry[] = [];
  for (const item of items as unknown[]) {
    if (typeof item !== "object" || item === null) {
      continue;
    }
    const record = item as Record<string, unknown>;
    if (typeof record.id !== "string") {
      continue;
    }
    entries.push({
      id: record.id,
      type: textOrUndefined(record.type),
      status: textOrUndefined(record.status),
      title: textOrUndefined(record.title),
      description: textOrUndefined(record.description),
    });
  }
  return entries;
}

/**
 * Remembers each entry's status for one signed-in wallet. The first page
 * seen only fills the memory; later pages answer the entries that are new
 * or whose status changed. A different wallet starts the memory over.
 */
export class NotificationTracker {
  #walletId: string | null = null;
  #seen: Map<string, string | undefined> | null = null;

  observe(walletId: string, entries: readonly WatchedEntry[]): WatchedEntry[] {
    if (walletId !== this.#walletId || this.#seen === null) {
      this.#walletId = walletId;
      this.#seen = new Map(entries.map((entry) => [entry.id, entry.status]));
      return [];
    }
    const changed: WatchedEntry[] = [];
    for (const entry of entries) {
      if (!this.#seen.has(entry.id) || this.#seen.get(entry.id) !== entry.status) {
        this.#seen.set(entry.id, entry.status);
        changed.push(entry);
      }
    }
    return changed;
  }

  /** Forgets everything, as when no wallet is signed in. */
  reset(): void {
    this.#walletId = null;
    this.#seen = null;
  }
}
