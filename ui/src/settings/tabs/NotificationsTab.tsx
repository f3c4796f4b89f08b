import { useTranslation } from "../../i18n";
import type { SettingsKey } from "../../i18n";
import { type NotificationSwitches, notificationSwitchesOf } from "../../preferences/read-as";
import { MUTED } from "../../security/ui/styles";
import type { PreferenceSaving } from "../SettingsScreen";

type Row = readonly [member: keyof NotificationSwitches, label: SettingsKey, description: SettingsKey];

const ROWS: readonly Row[] = [
  ["incomingTransactionNotifications", "incomingTransactions", "incomingTransactionsDescription"],
  ["completedTransactionNotifications", "completedTransactions", "completedTransactionsDescription"],
  ["securityNotifications", "securityEvents", "securityEventsDescription"],
  ["updateNotifications", "productUpdates", "productUpdatesDescription"],
  ["showTransactionAmounts", "showTransactionAmounts", "showTransactionAmountsDescription"],
];

export function NotificationsTab({ saving }: { readonly saving: PreferenceSaving }) {
  const { t } = useTranslation();
  const switches = notificationSwitchesOf(saving.preferences);
  const disabled = !saving.loaded || saving.pending;
  return (
    <section className="flex flex-col gap-5">
      <header>
        <h2 className="text-lg font-semibold">{t("notifications")}</h2>
        <p className={MUTED}>{t("notificationsDescription")}</p>
      </header>
      <div className="flex items-start justify-between gap-4 rounded-md border border-line p-4">
        <div>
          <p id="in-app-notifications-label" className="font-medium">
            {t("inAppNotifications")}
          </p>
          <p id="in-app-notifications-description" className={MUTED}>
            {t("inAppNotificationsDescription")}
          </p>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={switches.notificationsEnabled}
          aria-labelledby="in-app-notifications-label"
          aria-describedby="in-app-notifications-description"
          disabled={disabled}
          // The knob follows the writing direction: off at the start, on at the end.
          className={`flex h-6 w-11 shrink-0 items-center rounded-full border border-line px-0.5 transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus disabled:opacity-50 ${
            switches.notificationsEnabled ? "justify-end bg-accent" : "justify-start bg-surface-raised"
          }`}
          onClick={() => void saving.save({ notificationsEnabled: !switches.notificationsEnabled })}
        >
          <span aria-hidden="true" className="h-4 w-4 rounded-full bg-fg" />
        </button>
      </div>
      <ul className="flex flex-col gap-3">
        {ROWS.map(([member, label, description]) => (
          <li key={member} className="flex items-start gap-3">
            <input
              id={`notification-${member}`}
              type="checkbox"
              className="mt-1 h-4 w-4 accent-accent"
              checked={switches[member]}
              disabled={disabled}
              aria-describedby={`notification-${member}-description`}
              onChange={(event) => void saving.save({ [member]: event.target.checked })}
            />
            <div>
              <label htmlFor={`notification-${member}`} className="font-medium">
                {t(label)}
              </label>
              <p id={`notification-${member}-description`} className={MUTED}>
                {t(description)}
              </p>
            </div>
          </li>
        ))}
      </ul>
      <p className={MUTED}>{t("notificationsFooter")}</p>
    </section>
  );
}
