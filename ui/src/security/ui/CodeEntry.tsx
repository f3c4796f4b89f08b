// The authenticator / backup switch and its hidden code field, shared by the
// display-name and auto-lock dialogs.
import { useId } from "react";

import { useTranslation } from "../../i18n";
import { authenticatorCodeInput, backupCodeInput } from "../authenticator/authenticator-codes";
import { INPUT } from "./styles";

export interface CodeEntryProps {
  readonly backupMode: boolean;
  readonly code: string;
  readonly disabled?: boolean;
  readonly onModeChange: (backupMode: boolean) => void;
  readonly onCodeChange: (code: string) => void;
}

export function CodeEntry({ backupMode, code, disabled, onModeChange, onCodeChange }: CodeEntryProps) {
  const { t } = useTranslation();
  const id = useId();
  const label = backupMode ? t("useBackupCode") : t("useAuthenticatorCode");
  return (
    <div className="flex flex-col gap-2">
      <div role="radiogroup" aria-label={`${t("useAuthenticatorCode")} / ${t("useBackupCode")}`} className="flex gap-2">
        {[false, true].map((backup) => (
          <button
            key={String(backup)}
            type="button"
            role="radio"
            aria-checked={backupMode === backup}
            disabled={disabled}
            className={`rounded-md border px-3 py-1 text-sm ${
              backupMode === backup ? "border-accent bg-accent text-on-accent" : "border-line bg-surface-raised text-fg"
            }`}
            onClick={() => {
              onCodeChange("");
              onModeChange(backup);
            }}
          >
            {backup ? t("useBackupCode") : t("useAuthenticatorCode")}
          </button>
        ))}
      </div>
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <input
        id={id}
        type="password"
        autoComplete="off"
        inputMode={backupMode ? "text" : "numeric"}
        maxLength={backupMode ? 32 : 6}
        dir="ltr"
        className={INPUT}
        value={code}
        disabled={disabled}
        onChange={(event) =>
          onCodeChange(backupMode ? backupCodeInput(event.target.value) : authenticatorCodeInput(event.target.value))
        }
      />
    </div>
  );
}

/** Whether an entered code is complete for its mode. */
export function isCompleteCode(backupMode: boolean, code: string): boolean {
  return backupMode ? /^(?:[0-9A-F]{10}|[0-9A-F]{32})$/.test(code) : /^\d{6}$/.test(code);
}
