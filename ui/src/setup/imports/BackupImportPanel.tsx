// The "import" view's backup-file card. The desktop program has no command
// that opens a portable backup, so the import is shown disabled, with the
// way a wallet does come back: its recovery phrase, under the wallet
// service's authorisation.
import { FileUp } from "lucide-react";

import { primaryButtonClass, SetupCard } from "../panel-pieces";
import { useSetupTexts } from "../texts/use-setup-texts";

export function BackupImportPanel() {
  const { shown } = useSetupTexts();
  return (
    <SetupCard icon={FileUp} title={shown("importBackup")}>
      <p className="text-sm text-fg-muted">{shown("importBackupDescription")}</p>
      <button type="button" className={primaryButtonClass} disabled aria-describedby="backup-import-unavailable">
        {shown("importBackup")}
      </button>
      <p id="backup-import-unavailable" className="rounded-md border border-info-line bg-info-surface px-3 py-2 text-sm text-info">
        {shown("restoreUnderAuthorisation")}
      </p>
    </SetupCard>
  );
}
