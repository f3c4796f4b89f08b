import { useEffect, useId, useRef, useState } from "react";
import { useLocation } from "wouter";

import { useGetWalletSummary } from "../../api/client/wallet-summary";
import type { WalletPreferencesPreferredFiat } from "../../api/client/value-sets";
import { useTranslation } from "../../i18n";
import { preferredFiatOf } from "../../preferences/read-as";
import { useFlowTexts } from "../../security/texts";
import { CARD, DANGER_BUTTON, ERROR_LINE, INPUT, MUTED } from "../../security/ui/styles";
import { DisplayNameField } from "../display-name/DisplayNameField";
import { removeActiveWallet } from "../lock-wallet";
import type { PreferenceSaving } from "../SettingsScreen";
import { withoutBidiControls } from "../../shared/outside-text";

export const OFFERED_CURRENCIES: readonly WalletPreferencesPreferredFiat[] = [
  "EUR", "USD", "JPY", "CNY", "CAD", "CHF", "AUD", "INR", "BRL", "NZD", "SGD", "KRW",
];

export function ProfileTab({ walletId, saving }: { readonly walletId: string | null; readonly saving: PreferenceSaving }) {
  const { t } = useTranslation();
  const idId = useId();
  const currencyId = useId();
  const { data: summary } = useGetWalletSummary(walletId);
  const [chosen, setChosen] = useState<WalletPreferencesPreferredFiat | null>(null);
  const currency = chosen ?? preferredFiatOf(saving.preferences);

  return (
    <section className="flex flex-col gap-5">
      <header>
        <h2 className="text-lg font-semibold">{t("walletProfile")}</h2>
        <p className={MUTED}>{t("walletProfileDescription")}</p>
      </header>
      <DisplayNameField walletId={walletId} label={t("displayName")} fallback={withoutBidiControls(summary?.walletName ?? t("desktopWallet"))} />
      <div className="flex flex-col gap-2">
        <label htmlFor={idId} className="text-sm font-medium">
          {t("internalId")}
        </label>
        <input id={idId} readOnly dir="ltr" className={`${INPUT} font-mono text-sm`} value={withoutBidiControls(summary?.walletId ?? t("unlockDesktopWallet"))} />
      </div>
      <div className="flex flex-col gap-2">
        <label htmlFor={currencyId} className="text-sm font-medium">
          {t("preferredCurrency")}
        </label>
        <select
          id={currencyId}
          className={INPUT}
          value={currency}
          disabled={!saving.loaded || saving.pending}
          onChange={(event) => {
            const value = event.target.value as WalletPreferencesPreferredFiat;
            setChosen(value);
            void saving.save({ preferredFiat: value }).then(() => setChosen(null));
          }}
        >
          {OFFERED_CURRENCIES.map((code) => (
            <option key={code} value={code}>
              {code}
            </option>
          ))}
        </select>
        <p className={MUTED}>{t("currencyHint")}</p>
      </div>
      <p className={MUTED}>{t("identityReadOnly")}</p>
    </section>
  );
}

export function WalletManagementCard() {
  const { t } = useTranslation();
  const [, navigate] = useLocation();
  const f = useFlowTexts();
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
    },
    [],
  );
  const remove = async () => {
    setBusy(true);
    setFailed(false);
    if ((await removeActiveWallet(navigate)) === "lock-failed" && open.current) {
      setBusy(false);
      setFailed(true);
    }
  };
  return (
    <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="wallet-management-title">
      <h2 id="wallet-management-title" className="text-lg font-semibold">
        {t("walletDeviceManagement")}
      </h2>
      <p className={MUTED}>{t("walletDeviceManagementDescription")}</p>
      <button
        type="button"
        className={`${DANGER_BUTTON} self-start`}
        disabled={busy}
        onClick={() => void remove()}
      >
        {t("removeLocalWalletData")}
      </button>
      {failed ? (
        <p role="alert" className={ERROR_LINE}>
          {f.lockFailed}
        </p>
      ) : null}
    </section>
  );
}
