// Export of the unlocked wallet's portable backup, sealed under a new backup
// password, saved as a download.
import { Download } from "lucide-react";
import { useState } from "react";

import { useLocale } from "../../i18n";
import { nativeWallet, type PublicWalletInfo } from "../../native/native-wallet";
import { ErrorBox, failureText, PasswordField, primaryButtonClass, Spinner } from "../panel-pieces";
import { isNewPasswordReady, isPasswordPolicySatisfied } from "../password/password-rules";
import { PasswordRuleChecklist } from "../password/PasswordRuleChecklist";
import { setupText } from "../texts/setup-texts";
import { backupFileName } from "./backup-file-name";
import { downloadText } from "./download";

export function PortableBackupExportPanel({ wallet }: { readonly wallet: PublicWalletInfo }) {
  const { locale } = useLocale();
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const exportBackup = async () => {
    if (busy || !isPasswordPolicySatisfied(password)) {
      return;
    }
    if (password !== confirmation) {
      setError(setupText(locale, "passwordsDoNotMatch"));
      return;
    }
    setBusy(true);
    setError("");
    const exporting = nativeWallet.exportPortableBackup(password, confirmation);
    setPassword("");
    setConfirmation("");
    try {
      const backup = await exporting;
      downloadText(backup, backupFileName(wallet.wallet_name, Date.now()), "application/json");
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="flex flex-col gap-3 rounded-lg border border-line bg-surface-raised p-4" aria-label={setupText(locale, "exportPortableBackup")}>
      <h4 className="font-semibold">{setupText(locale, "exportPortableBackup")}</h4>
      <ErrorBox message={error} />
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
        disabled={busy || !isNewPasswordReady(password, confirmation)}
        onClick={() => void exportBackup()}
      >
        {busy ? <Spinner /> : <Download aria-hidden="true" className="h-4 w-4" />}
        {busy ? setupText(locale, "exporting") : setupText(locale, "downloadEncryptedBackup")}
      </button>
      <p className="text-sm text-fg-muted">{setupText(locale, "exportBackupDescription")}</p>
    </section>
  );
}
