// Export of the unlocked wallet's portable backup, sealed under a new backup
// password, saved as a download. The backup carries every key, so the vault
// password is asked too: whoever sits at an unlocked session cannot take the
// keys away under a password of their own.
import { Download } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { useLocale } from "../../i18n";
import { nativeWallet, type PublicWalletInfo } from "../../native/native-wallet";
import { isolatedOutsideText } from "../../shared/outside-text";
import { ErrorBox, NoticeBox, PasswordField, primaryButtonClass, Spinner } from "../panel-pieces";
import { isNewPasswordReady, isPasswordPolicySatisfied } from "../password/password-rules";
import { PasswordRuleChecklist } from "../password/PasswordRuleChecklist";
import { setupText } from "../texts/setup-texts";
import { backupFileName } from "./backup-file-name";
import { downloadText, watchDownloadFailures, watchDownloadSaves } from "./download";
import { vaultFailureText } from "./vault-failure-text";

export function PortableBackupExportPanel({ wallet }: { readonly wallet: PublicWalletInfo }) {
  const { locale } = useLocale();
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [vaultPassword, setVaultPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  // Where the program saved the last backup, as it reports it.
  const [savedPath, setSavedPath] = useState("");
  // The file this panel last asked the program to save.
  const savingName = useRef<string | null>(null);

  useEffect(
    () =>
      watchDownloadFailures((fileName) => {
        if (fileName === savingName.current) {
          savingName.current = null;
          setError(setupText(locale, "backupNotSaved"));
        }
      }),
    [locale],
  );
  useEffect(
    () =>
      watchDownloadSaves((saved) => {
        if (saved.name === savingName.current) {
          savingName.current = null;
          setSavedPath(saved.path);
        }
      }),
    [],
  );

  const exportBackup = async () => {
    if (busy || !isPasswordPolicySatisfied(password) || vaultPassword === "") {
      return;
    }
    if (password !== confirmation) {
      setError(setupText(locale, "passwordsDoNotMatch"));
      return;
    }
    setBusy(true);
    setError("");
    setSavedPath("");
    savingName.current = null;
    const exporting = nativeWallet.exportPortableBackup(password, confirmation, vaultPassword);
    setPassword("");
    setConfirmation("");
    setVaultPassword("");
    try {
      const backup = await exporting;
      savingName.current = downloadText(backup, backupFileName(wallet.wallet_name, Date.now()), "application/json");
    } catch (failure) {
      setError(vaultFailureText(failure, locale));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="flex flex-col gap-3 rounded-lg border border-line bg-surface-raised p-4" aria-label={setupText(locale, "exportPortableBackup")}>
      <h4 className="font-semibold">{setupText(locale, "exportPortableBackup")}</h4>
      <ErrorBox message={error} />
      {savedPath === "" ? null : (
        <NoticeBox tone="success">{setupText(locale, "backupSaved", { path: isolatedOutsideText(savedPath) })}</NoticeBox>
      )}
      <PasswordField
        label={setupText(locale, "vaultPassword")}
        hiddenLabel
        placeholder={setupText(locale, "vaultPassword")}
        autoComplete="current-password"
        value={vaultPassword}
        onValueChange={setVaultPassword}
        disabled={busy}
      />
      <PasswordField
        label={setupText(locale, "newBackupPassword")}
        hiddenLabel
        placeholder={setupText(locale, "newBackupPassword")}
        value={password}
        onValueChange={setPassword}
        disabled={busy}
      />
      <PasswordField
        label={setupText(locale, "confirmBackupPassword")}
        hiddenLabel
        placeholder={setupText(locale, "confirmBackupPassword")}
        value={confirmation}
        onValueChange={setConfirmation}
        disabled={busy}
      />
      <PasswordRuleChecklist password={password} confirmation={confirmation} />
      <button
        type="button"
        className={primaryButtonClass}
        disabled={busy || vaultPassword === "" || !isNewPasswordReady(password, confirmation)}
        onClick={() => void exportBackup()}
      >
        {busy ? <Spinner /> : <Download aria-hidden="true" className="h-4 w-4" />}
        {busy ? setupText(locale, "exporting") : setupText(locale, "downloadEncryptedBackup")}
      </button>
      <p className="text-sm text-fg-muted">{setupText(locale, "exportBackupDescription")}</p>
    </section>
  );
}
