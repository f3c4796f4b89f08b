// Asks for one authenticator (or, where allowed, backup) code for a single
// management request. Answers the trimmed entry, or null on cancel, Escape,
// closing, or when the signed-in wallet changes; the field goes with it.
import { useEffect, useId, useRef, useState } from "react";

import { useTranslation } from "../../i18n";
import { getWalletSessionIdentitySnapshot } from "../../session/service-session";
import { useFlowTexts } from "../texts";
import { Modal } from "../ui/Modal";
import { INPUT, PRIMARY_BUTTON, SECONDARY_BUTTON, WARNING_LINE } from "../ui/styles";
import { isAuthenticatorCode, isBackupCode } from "./authenticator-codes";

export interface CodeRequest {
  readonly backupAllowed: boolean;
  readonly warning?: string;
}

export interface CodePromptProps extends CodeRequest {
  readonly onAnswer: (code: string | null) => void;
}

const WALLET_CHECK_MS = 250;

export function isAcceptableCode(entry: string, backupAllowed: boolean): boolean {
  const code = entry.trim();
  return isAuthenticatorCode(code) || (backupAllowed && isBackupCode(code));
}

export function CodePrompt({ backupAllowed, warning, onAnswer }: CodePromptProps) {
  const { t } = useTranslation();
  const f = useFlowTexts();
  const id = useId();
  const [entry, setEntry] = useState("");
  const answered = useRef(false);
  const answer = (code: string | null) => {
    if (answered.current) {
      return;
    }
    answered.current = true;
    setEntry("");
    onAnswer(code);
  };
  const answerRef = useRef(answer);
  answerRef.current = answer;

  useEffect(() => {
    const wallet = getWalletSessionIdentitySnapshot();
    const handle = setInterval(() => {
      if (getWalletSessionIdentitySnapshot() !== wallet) {
        answerRef.current(null);
      }
    }, WALLET_CHECK_MS);
    return () => {
      clearInterval(handle);
      answerRef.current(null);
    };
  }, []);

  const label = backupAllowed ? `${t("useAuthenticatorCode")} / ${t("useBackupCode")}` : t("useAuthenticatorCode");
  return (
    <Modal title={f.codePromptTitle} onDismiss={() => answer(null)}>
      {warning === undefined ? null : <p className={WARNING_LINE}>{warning}</p>}
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          if (isAcceptableCode(entry, backupAllowed)) {
            answer(entry.trim());
          }
        }}
      >
        <label htmlFor={id} className="text-sm font-medium">
          {label}
        </label>
        <input
          id={id}
          type="password"
          autoComplete="off"
          dir="ltr"
          className={INPUT}
          maxLength={backupAllowed ? 32 : 6}
          value={entry}
          onChange={(event) => setEntry(event.target.value)}
        />
        <div className="flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} onClick={() => answer(null)}>
            {t("cancel")}
          </button>
          <button type="submit" className={PRIMARY_BUTTON} disabled={!isAcceptableCode(entry, backupAllowed)}>
            {t("authorizeAndSave")}
          </button>
        </div>
      </form>
    </Modal>
  );
}
