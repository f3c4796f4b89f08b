// Shows a toast for the signed-in wallet's new and changed activity entries.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { getGetActivityQueryOptions } from "../api/client/activity";
import { useGetWalletPreferences } from "../api/client/wallet-preferences";
import { useLocale } from "../i18n";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import type { NotificationPreferences } from "./notifications";
import { notificationAllowed, notificationContent, NotificationTracker, pageEntries } from "./notifications";
import { useToastStore } from "./toast-context";

export const NOTIFICATION_POLL_MS = 10_000;

// The first page of the activity, as the Overview reads it: one cached read serves both.
const FIRST_PAGE = { pageSize: 25 } as const;

export function NotificationWatcher() {
  const walletId = useWalletSessionIdentity();
  const preferences: NotificationPreferences | undefined = useGetWalletPreferences(walletId).data;
  const activity = useQuery({
    ...getGetActivityQueryOptions(walletId, FIRST_PAGE),
    refetchInterval: NOTIFICATION_POLL_MS,
    refetchIntervalInBackground: false,
  });
  const { locale } = useLocale();
  const toasts = useToastStore();
  const [tracker] = useState(() => new NotificationTracker());

  useEffect(() => {
    if (walletId === null) {
      tracker.reset();
      return;
    }
    const entries = pageEntries(activity.data);
    if (entries === null) {
      return;
    }
    // Seeing the same page again changes nothing, so re-running for new
    // preferences or a new locale shows no toast twice.
    for (const entry of tracker.observe(walletId, entries)) {
      if (notificationAllowed(preferences, entry)) {
        toasts.show(notificationContent(preferences, entry, locale));
      }
    }
  }, [walletId, activity.data, preferences, locale, toasts, tracker]);

  return null;
}
