// Export of the unlocked wallet's portable backup, sealed under a new backup
// password, saved as a download. The backup carries every key, so the vault
// password is asked too: whoever sits at an unlocked session cannot take the
// keys away under a password of their own.
import { Download } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { nativeWallet, type PublicWalletInfo } from "../../native/native-wallet";
import { isolatedOutsideText } from "../../shared/outside-text";
import { ErrorBox, NoticeBox, PasswordField, primaryButtonClass, Spinner } from "../panel-pieces";
import { isNewPasswordReady, isPasswordPolicySatisfied } from "../password/password-rules";
import { PasswordRuleChecklist, useConfirmationMarks } from "../password/PasswordRuleChecklist";
import type { PanelMessage } from "../panel-message";
import { useSetupTexts } from "../texts/use-setup-texts";
import { backupFileName } from "./backup-file-name";
import { downloadText, watchDownloadFailures, watchDownloadSaves } from "./download";
import { vaultFailureText } from "./vault-failure-text";

export function PortableBackupExportPanel({ wallet }: { readonly wallet: PublicWalletInfo }) {
  const { locale, text, shown, sentence, placeholderMarks } = useSetupTexts();
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [vaultPassword, setVaultPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<PanelMessage>("");
  const { mismatchId, confirmationMarks } = useConfirmationMarks(password, confirmation);
  // Where the program saved the last backup, as it reports it.
  const [savedPath, setSavedPath] = useState("");
  // The file this panel last asked the program to save.
  const savingName = useRef<string | null>(null);

  useEffect(
    () =>
      watchDownloadFailures((fileName) => {
        if (fileName === savingName.current) {
          savingName.current = null;
          setError(sentence("backupNotSaved"));
        }
      }),
    [sentence],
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
      setError(sentence("passwordsDoNotMatch"));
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
    <section className="flex flex-col gap-3 rounded-lg border border-line bg-surface-raised p-4" aria-label={text("exportPortableBackup")}>
      <h4 className="font-semibold">{shown("exportPortableBackup")}</h4>
      <ErrorBox message={error} />
      {savedPath === "" ? null : (
        <NoticeBox tone="success">{shown("backupSaved", { path: isolatedOutsideText(savedPath) })}</NoticeBox>
      )}
      <PasswordField
        label={shown("vaultPassword")}
        hiddenLabel
        placeholder={text("vaultPassword")}
        {...placeholderMarks("vaultPassword")}
        autoComplete="current-password"
        value={vaultPassword}
        onValueChange={setVaultPassword}
        disabled={busy}
      />
      <PasswordField
        label={shown("newBackupPassword")}
        hiddenLabel
        placeholder={text("newBackupPassword")}
        {...placeholderMarks("newBackupPassword")}
        value={password}
        onValueChange={setPassword}
        disabled={busy}
      />
      <PasswordField
        label={shown("confirmBackupPassword")}
        hiddenLabel
        placeholder={text("confirmBackupPassword")}
        {...placeholderMarks("confirmBackupPassword")}
        value={confirmation}
        onValueChange={setConfirmation}
        disabled={busy}
        {...confirmationMarks}
      />
      <PasswordRuleChecklist password={password} confirmation={confirmation} mismatchId={mismatchId} />
      <button
        type="button"
        className={primaryButtonClass}
        disabled={busy || vaultPassword === "" || !isNewPasswordReady(password, confirmation)}
        onClick={() => void exportBackup()}
      >
        {busy ? <Spinner /> : <Download aria-hidden="true" className="h-4 w-4" />}
        {busy ? shown("exporting") : shown("downloadEncryptedBackup")}
      </button>
      <p className="text-sm text-fg-muted">{shown("exportBackupDescription")}</p>
    </section>
  );
}
