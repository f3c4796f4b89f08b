// Backup codes shown once, with the check box that confirms they were saved.
import { useId } from "react";

import { useTranslation } from "../../i18n";

export interface BackupCodeListProps {
  readonly codes: readonly string[];
  readonly saved: boolean;
  readonly onSavedChange: (saved: boolean) => void;
}

export function BackupCodeList({ codes, saved, onSavedChange }: BackupCodeListProps) {
  const { t } = useTranslation();
  const id = useId();
  // Long codes need the whole width; short ones fit two a row on wider windows.
  const columns = codes.some((code) => code.length > 16) ? "grid-cols-1" : "grid-cols-1 sm:grid-cols-2";
  return (
    <div className="flex flex-col gap-2">
      <p className="font-medium">{t("saveBackupCodes")}</p>
      <ul className={`grid ${columns} gap-1 rounded-md border border-line bg-surface-raised p-3 font-mono text-sm`} dir="ltr">
        {codes.map((code) => (
          <li key={code} className="break-all">
            {code}
          </li>
        ))}
      </ul>
      <div className="flex items-center gap-2">
        <input
          id={id}
          type="checkbox"
          className="h-4 w-4 accent-accent"
          checked={saved}
          onChange={(event) => onSavedChange(event.target.checked)}
        />
        <label htmlFor={id} className="text-sm">
          {t("backupCodesSaved")}
        </label>
      </div>
    </div>
  );
}
