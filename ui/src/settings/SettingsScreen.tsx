// Settings: the signed-in wallet's profile, appearance, security,
// notifications and contacts, in five tabs. Every saving control waits for
// the preferences record; only the newest save's outcome is shown.
import type { KeyboardEvent } from "react";
import { useCallback, useRef, useState } from "react";
import { useLocation } from "wouter";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { ContactsPanel } from "../contacts/ContactsPanel";
import { directionOf, useTranslation } from "../i18n";
import { useWalletPreferencesSaveQueue } from "../preferences/use-save-queue";
import { useWalletPreferences } from "../preferences/use-wallet-preferences";
import { useFlowTexts } from "../security/texts";
import { CARD, ERROR_LINE, MUTED, PRIMARY_BUTTON } from "../security/ui/styles";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { WALLET_SETUP_PATH } from "../shell/routes";
import { useToastStore } from "../shell/toast-context";
import { isWatchOnly, useLocalWallet } from "../wallet/local-wallet";
import { AppearanceTab } from "./tabs/AppearanceTab";
import { NotificationsTab } from "./tabs/NotificationsTab";
import { ProfileTab, WalletManagementCard } from "./tabs/ProfileTab";
import { SecurityTab } from "./tabs/SecurityTab";
import { SETTINGS_TABS, type SettingsTab, tabForKey } from "./tabs";
import { OutsideText } from "../shared/OutsideText";
import { failureText } from "../shared/outside-text";

const FOCUSABLE = "button:not([disabled]), input:not([disabled]), select:not([disabled]), a[href], [tabindex]:not([tabindex='-1'])";

/** What a tab needs to save a preference change. */
export interface PreferenceSaving {
  readonly preferences: WalletPreferences | undefined;
  /** The record has loaded: saving controls are enabled only then. */
  readonly loaded: boolean;
  readonly pending: boolean;
  /** Sends a change through the save queue; resolves whatever the outcome, which the page shows. */
  readonly save: (changes: WalletPreferences) => Promise<boolean>;
}

export function SettingsScreen() {
  const walletId = useWalletSessionIdentity();
  const local = useLocalWallet();
  if (isWatchOnly(local.data)) {
    return <WatchOnlySettings />;
  }
  // Everything below starts afresh when the signed-in wallet changes.
  return <SettingsPage key={walletId ?? "none"} walletId={walletId} />;
}

/** What Settings shows a watch-only wallet: why there is nothing to set, and the way back. */
function WatchOnlySettings() {
  const { t } = useTranslation();
  const f = useFlowTexts();
  const [, navigate] = useLocation();
  return (
    <div className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold text-fg">{t("preferences")}</h1>
      </header>
      <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="watch-only-settings">
        <h2 id="watch-only-settings" className="text-lg font-semibold">
          {f.watchOnlySettingsTitle}
        </h2>
        <p className={MUTED}>{f.watchOnlySettingsText}</p>
        <button type="button" className={`${PRIMARY_BUTTON} self-start`} onClick={() => navigate(WALLET_SETUP_PATH)}>
          {f.openWalletList}
        </button>
      </section>
    </div>
  );
}

function SettingsPage({ walletId }: { readonly walletId: string | null }) {
  const { t, locale } = useTranslation();
  const f = useFlowTexts();
  const toasts = useToastStore();
  const { data: preferences, isSuccess } = useWalletPreferences();
  const queue = useWalletPreferencesSaveQueue();
  const [tab, setTab] = useState<SettingsTab>("profile");
  const [alert, setAlert] = useState("");
  const latest = useRef(0);
  const tabRefs = useRef(new Map<SettingsTab, HTMLButtonElement>());
  const panelRef = useRef<HTMLDivElement>(null);

  const loaded = isSuccess && preferences !== undefined;
  const { save: enqueue } = queue;
  const save = useCallback(
    async (changes: WalletPreferences): Promise<boolean> => {
      if (!loaded) {
        return false;
      }
      const ticket = ++latest.current;
      try {
        await enqueue(changes);
        if (ticket === latest.current) {
          setAlert("");
        }
        return true;
      } catch (error) {
        if (ticket === latest.current) {
          const message = failureText(error) || t("preferencesSaveFailed");
          setAlert(message);
          toasts.show({ title: t("preferenceNotSaved"), description: message });
        }
        return false;
      }
    },
    [enqueue, loaded, t, toasts],
  );
  const saving: PreferenceSaving = { preferences, loaded, pending: queue.pending, save };

  const select = (next: SettingsTab) => {
    setTab(next);
    tabRefs.current.get(next)?.focus();
  };

  const onTabKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === "Tab" && !event.shiftKey) {
      const first = panelRef.current?.querySelector<HTMLElement>(FOCUSABLE);
      if (first) {
        event.preventDefault();
        first.focus();
      }
      return;
    }
    const next = tabForKey(tab, event.key, directionOf(locale));
    if (next !== null) {
      event.preventDefault();
      select(next);
    }
  };

  const titles: Record<SettingsTab, string> = {
    profile: t("profile"),
    appearance: t("appearance"),
    security: t("security"),
    notifications: t("notifications"),
    contacts: f.contacts,
  };

  return (
    <div className="flex flex-col gap-6" lang={locale}>
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold text-fg">{t("preferences")}</h1>
        <p className={MUTED}>{t("configure")}</p>
        {queue.pending ? (
          <p role="status" className={MUTED}>
            {t("savingPreferences")}
          </p>
        ) : null}
        {alert === "" ? null : (
          <p role="alert" className={ERROR_LINE}>
            <OutsideText text={alert} />
          </p>
        )}
      </header>
      <div role="tablist" aria-label={t("settingsSections")} className="flex flex-wrap gap-1 border-b border-line">
        {SETTINGS_TABS.map((name) => (
          <button
            key={name}
            ref={(element) => {
              if (element) {
                tabRefs.current.set(name, element);
              } else {
                tabRefs.current.delete(name);
              }
            }}
            id={`settings-tab-${name}`}
            type="button"
            role="tab"
            aria-selected={tab === name}
            aria-controls={`settings-panel-${name}`}
            tabIndex={tab === name ? 0 : -1}
            className={`-mb-px border-b-2 px-4 py-2 text-sm font-medium focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-focus ${
              tab === name ? "border-accent text-fg" : "border-transparent text-fg-muted hover:text-fg"
            }`}
            onClick={() => select(name)}
            onKeyDown={onTabKey}
          >
            {titles[name]}
          </button>
        ))}
      </div>
      <div
        ref={panelRef}
        id={`settings-panel-${tab}`}
        role="tabpanel"
        aria-labelledby={`settings-tab-${tab}`}
        className="rounded-lg border border-line bg-surface p-6 text-fg"
      >
        {tab === "profile" ? <ProfileTab walletId={walletId} saving={saving} /> : null}
        {tab === "appearance" ? <AppearanceTab saving={saving} /> : null}
        {tab === "security" ? <SecurityTab walletId={walletId} saving={saving} /> : null}
        {tab === "notifications" ? <NotificationsTab saving={saving} /> : null}
        {tab === "contacts" ? <ContactsPanel /> : null}
      </div>
      {tab === "profile" ? <WalletManagementCard /> : null}
    </div>
  );
}
