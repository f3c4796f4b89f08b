import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useId, useRef, useState } from "react";
import { useLocation } from "wouter";

import { getGetWalletPreferencesQueryKey } from "../../api/client/wallet-preferences";
import { inDesktopShell } from "../../api/desktop-shell";
import type { SecurityKey } from "../../i18n";
import { useTranslation } from "../../i18n";
import { type AutoLockPolicy, nativeWallet } from "../../native/native-wallet";
import { autoLockOf } from "../../preferences/read-as";
import { AUTO_LOCK_LABELS } from "../../security/auto-lock-label";
import { AuthenticatorSection } from "../../security/authenticator/AuthenticatorSection";
import { ERROR_LINE, INPUT, MUTED, SECONDARY_BUTTON } from "../../security/ui/styles";
import { useFlowTexts } from "../../security/texts";
import { getWalletSessionIdentitySnapshot } from "../../session/service-session";
import { useToastStore } from "../../shell/toast-context";
import { NeverDialog, type NeverDialogOutcome } from "../auto-lock/NeverDialog";
import { autoLockPolicySync } from "../auto-lock/page-sync";
import { changeTimedAutoLock, type TimedPolicy } from "../auto-lock/timed-change";
import { lockNow } from "../lock-wallet";
import type { PreferenceSaving } from "../SettingsScreen";

const POLICIES: ReadonlyArray<readonly [AutoLockPolicy, SecurityKey]> = (["never", "15m", "30m", "1h"] as const).map(
  (policy) => [policy, AUTO_LOCK_LABELS[policy]] as const,
);

/** What the list shows: the native policy last read, else the saved choice with "never" as "15m". */
export function shownAutoLock(native: AutoLockPolicy | null, saved: AutoLockPolicy | null): AutoLockPolicy {
  if (native !== null) {
    return native;
  }
  return saved === null || saved === "never" ? "15m" : saved;
}

export function SecurityTab({ walletId, saving }: { readonly walletId: string | null; readonly saving: PreferenceSaving }) {
  const { t } = useTranslation();
  const toasts = useToastStore();
  const queryClient = useQueryClient();
  const [, navigate] = useLocation();
  const listId = useId();
  const [native, setNative] = useState<AutoLockPolicy | null>(null);
  const [changing, setChanging] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [alert, setAlert] = useState("");
  const [locking, setLocking] = useState(false);
  const [lockFailed, setLockFailed] = useState(false);
  const f = useFlowTexts();
  const open = useRef(true);
  const saved = autoLockOf(saving.preferences);
  const { save, loaded } = saving;
  const savedNever = saved === "never";

  const readNative = () => {
    if (!inDesktopShell()) {
      return;
    }
    nativeWallet.status().then(
      (status) => {
        if (open.current) {
          setNative(status.auto_lock_policy);
        }
      },
      () => undefined,
    );
  };

  useEffect(() => {
    open.current = true;
    readNative();
    const unsubscribe = autoLockPolicySync.subscribeAutoLockPolicySync(readNative);
    return () => {
      open.current = false;
      unsubscribe();
    };
  }, []);

  useEffect(() => {
    if (savedNever && walletId !== null && inDesktopShell()) {
      void autoLockPolicySync.syncSavedNeverPolicy(walletId);
    }
  }, [savedNever, walletId]);

  const current = () => open.current && getWalletSessionIdentitySnapshot() === walletId;

  const changeTimed = async (value: TimedPolicy) => {
    setChanging(true);
    setAlert("");
    const outcome = await changeTimedAutoLock(
      {
        native: { status: () => nativeWallet.status(), setAutoLockPolicy: (policy) => nativeWallet.setAutoLockPolicy(policy) },
        cancelSync: () => autoLockPolicySync.cancelAutoLockPolicySync(),
        save: async (autoLock) => {
          if (!(await save({ autoLock }))) {
            throw new Error("not saved");
          }
        },
      },
      value,
      { current, show: setNative },
    );
    if (!open.current) {
      return;
    }
    setChanging(false);
    if (outcome === "failed") {
      setAlert(t("autoLockNotSaved"));
      toasts.show({ title: t("autoLockNotSaved"), description: t("autoLockKeptPrevious") });
    }
  };

  const endDialog = (outcome: NeverDialogOutcome) => {
    setDialogOpen(false);
    if (outcome === "saved") {
      setNative("never");
    } else if (outcome === "uncertain") {
      setAlert(t("autoLockNotSaved"));
      readNative();
    }
    if (outcome !== "cancelled") {
      void queryClient.invalidateQueries({ queryKey: getGetWalletPreferencesQueryKey() });
    }
  };

  const value = shownAutoLock(native, saved);

  const lock = async () => {
    setLocking(true);
    setLockFailed(false);
    const outcome = await lockNow(navigate);
    if (open.current && outcome === "lock-failed") {
      setLocking(false);
      setLockFailed(true);
    }
  };

  return (
    <section className="flex flex-col gap-6">
      <header>
        <h2 className="text-lg font-semibold">{t("security")}</h2>
        <p className={MUTED}>{t("securityDescription")}</p>
      </header>
      <div className="flex flex-col gap-2">
        <label htmlFor={listId} className="text-sm font-medium">
          {t("autoLockPolicy")}
        </label>
        <select
          id={listId}
          className={INPUT}
          value={value}
          disabled={!loaded || changing || dialogOpen}
          onChange={(event) => {
            const next = event.target.value as AutoLockPolicy;
            if (next === "never") {
              setAlert("");
              setDialogOpen(true);
            } else {
              void changeTimed(next);
            }
          }}
        >
          {POLICIES.map(([policy, label]) => (
            <option key={policy} value={policy}>
              {t(label)}
            </option>
          ))}
        </select>
        {alert === "" ? null : (
          <p role="alert" className={ERROR_LINE}>
            {/* eslint-disable-next-line outside-text/outside-text -- only the page's own texts are set here */}
            {alert}
          </p>
        )}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-4 rounded-md border border-line p-4">
        <div>
          <p className="font-medium">{t("immediateLock")}</p>
          <p className={MUTED}>{t("immediateLockDescription")}</p>
        </div>
        <button type="button" className={SECONDARY_BUTTON} disabled={locking} onClick={() => void lock()}>
          {t("lockNow")}
        </button>
        {lockFailed ? (
          <p role="alert" className={`${ERROR_LINE} basis-full`}>
            {f.lockFailed}
          </p>
        ) : null}
      </div>
      <AuthenticatorSection />
      {dialogOpen && walletId !== null ? <NeverDialog walletId={walletId} onEnd={endDialog} /> : null}
    </section>
  );
}
