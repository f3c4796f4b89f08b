// The profile tab's display name: the native core's stored name, read-only,
// with the dialog that changes it in one guarded exchange.
import { Pencil } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";

import { secondFactorRequests } from "../../api/second-factor-requests";
import { useTranslation } from "../../i18n";
import { nativeWallet } from "../../native/native-wallet";
import { CodeEntry, isCompleteCode } from "../../security/ui/CodeEntry";
import { Modal } from "../../security/ui/Modal";
import { ERROR_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON, SUCCESS_LINE, WARNING_LINE } from "../../security/ui/styles";
import { useFlowTexts } from "../../security/texts";
import { getDesktopSession, getWalletSessionIdentitySnapshot } from "../../session/service-session";
import { TIME_LIMIT_MESSAGE, withTimeLimit } from "../../shared/time-limit";
import { isValidDisplayName } from "./name-rule";
import {
  ATTEMPT_TIMEOUT_MS,
  changeProfileName,
  FACTOR_CHECK_TIMEOUT_MS,
  type ProfileNamePorts,
  readFactorRequirement,
} from "./profile-name-flow";

const ports: ProfileNamePorts = {
  requests: secondFactorRequests,
  native: {
    proveProfileName: (proof, signature, name, salt, password) =>
      nativeWallet.proveProfileName(proof, signature, name, salt, password),
    applyProfileName: (name, salt, payload, signature) => nativeWallet.applyProfileName(name, salt, payload, signature),
    cancelProfileName: () => nativeWallet.cancelProfileName(),
  },
  getDesktopSession,
  signedInWallet: getWalletSessionIdentitySnapshot,
};

export interface DisplayNameFieldProps {
  /** The fully signed-in wallet's id, or null. */
  readonly walletId: string | null;
  readonly label: string;
  readonly fallback: string;
}

type Outcome = "updated" | "deferred" | null;

export function DisplayNameField({ walletId, label, fallback }: DisplayNameFieldProps) {
  const f = useFlowTexts();
  const id = useId();
  const [name, setName] = useState<string | null>(null);
  const [readFailed, setReadFailed] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const [open, setOpen] = useState(false);
  // The factor requirement is kept per wallet once known; an unknown one is asked again at each opening.
  const requirement = useRef<{ walletId: string; mfaRequired: boolean } | null>(null);

  useEffect(() => {
    setName(null);
    setOutcome(null);
    setReadFailed(false);
    if (walletId === null) {
      return undefined;
    }
    let active = true;
    const limit = { ms: ATTEMPT_TIMEOUT_MS, error: () => new Error(TIME_LIMIT_MESSAGE) };
    withTimeLimit(limit, () => nativeWallet.profileDisplayName()).then(
      (stored) => {
        if (active && getWalletSessionIdentitySnapshot() === walletId) {
          setName(stored);
        }
      },
      () => {
        if (active) {
          setReadFailed(true);
        }
      },
    );
    return () => {
      active = false;
    };
  }, [walletId]);

  return (
    <div className="flex flex-col gap-2">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <div className="flex gap-2">
        <input id={id} readOnly dir="auto" className={INPUT} value={name ?? fallback} />
        <button
          type="button"
          className={`${SECONDARY_BUTTON} flex items-center gap-2 whitespace-nowrap`}
          disabled={walletId === null || name === null || readFailed}
          onClick={() => {
            setOutcome(null);
            setOpen(true);
          }}
        >
          <Pencil aria-hidden="true" className="h-4 w-4" />
          {f.changeDisplayName}
        </button>
      </div>
      {readFailed ? (
        <p role="alert" className={ERROR_LINE}>
          {f.nameNotSaved}
        </p>
      ) : null}
      {outcome === null ? null : (
        <p role="status" className={outcome === "updated" ? SUCCESS_LINE : WARNING_LINE}>
          {outcome === "updated" ? f.nameUpdated : f.nameDeferred}
        </p>
      )}
      {open && walletId !== null && name !== null ? (
        <DisplayNameDialog
          walletId={walletId}
          initialName={name}
          knownRequirement={requirement.current?.walletId === walletId ? requirement.current.mfaRequired : null}
          onRequirement={(mfaRequired) => {
            requirement.current = { walletId, mfaRequired };
          }}
          onSaved={(saved, synchronised) => {
            setName(saved);
            setOutcome(synchronised ? "updated" : "deferred");
            setOpen(false);
          }}
          onClose={() => setOpen(false)}
        />
      ) : null}
    </div>
  );
}

interface DialogProps {
  readonly walletId: string;
  readonly initialName: string;
  readonly knownRequirement: boolean | null;
  readonly onRequirement: (mfaRequired: boolean) => void;
  readonly onSaved: (name: string, synchronised: boolean) => void;
  readonly onClose: () => void;
}

function DisplayNameDialog({ walletId, initialName, knownRequirement, onRequirement, onSaved, onClose }: DialogProps) {
  const { t } = useTranslation();
  const f = useFlowTexts();
  const nameId = useId();
  const ruleId = useId();
  const passwordId = useId();
  const [name, setName] = useState(initialName);
  const [secondStep, setSecondStep] = useState(false);
  const [mfaRequired, setMfaRequired] = useState<boolean | null>(knownRequirement);
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [backupMode, setBackupMode] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const open = useRef(true);
  const attempt = useRef<AbortController | null>(null);
  const passwordField = useRef<HTMLInputElement>(null);
  const nameField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
      attempt.current?.abort();
      nativeWallet.cancelProfileName().catch(() => undefined);
    };
  }, []);

  useEffect(() => {
    if (knownRequirement !== null) {
      return undefined;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), FACTOR_CHECK_TIMEOUT_MS);
    readFactorRequirement(ports, walletId, controller.signal, () => open.current).then(
      (required) => {
        if (open.current) {
          setMfaRequired(required);
          onRequirement(required);
        }
      },
      () => {
        if (open.current) {
          setError(f.nameNotSaved);
        }
      },
    );
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
    // Asked once per opening while unknown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const nameValid = isValidDisplayName(name);
  const codeValid = mfaRequired !== true || isCompleteCode(backupMode, code);
  const canSubmit = !busy && nameValid && mfaRequired !== null && password !== "" && codeValid;

  // "Save" gives way to a disabled "Authorize & save", which loses the
  // focus to the page behind the dialog: the focus goes on to the password
  // field, or stays on the name while the factor requirement is checked.
  const requirementKnown = mfaRequired !== null;
  useEffect(() => {
    if (!secondStep) {
      return;
    }
    const here = document.activeElement;
    const lost = here === null || here === document.body || here === nameField.current || (here instanceof HTMLButtonElement && here.disabled);
    if (lost) {
      const password = passwordField.current;
      (password !== null && !password.disabled ? password : nameField.current)?.focus();
    }
  }, [secondStep, requirementKnown]);

  // Usable while an attempt runs: closing aborts it, and the closing dialog
  // cancels the native core's pending request.
  const dismiss = () => {
    attempt.current?.abort();
    setPassword("");
    setCode("");
    onClose();
  };

  const submit = async () => {
    if (!canSubmit || mfaRequired === null) {
      return;
    }
    const typedPassword = password;
    const typedCode = mfaRequired ? code : null;
    setPassword("");
    setCode("");
    setBusy(true);
    setError("");
    const controller = new AbortController();
    attempt.current = controller;
    const outcome = await withTimeLimit({ ms: ATTEMPT_TIMEOUT_MS }, (limit) => {
      limit.addEventListener("abort", () => controller.abort(limit.reason), { once: true });
      return changeProfileName(ports, {
        walletId,
        name,
        password: typedPassword,
        code: typedCode,
        mfaRequired,
        signal: controller.signal,
        isOpen: () => open.current,
      });
    });
    attempt.current = null;
    if (!open.current) {
      return;
    }
    if (outcome.kind === "saved") {
      onSaved(outcome.name, outcome.synchronised);
      return;
    }
    if (outcome.kind === "factor-changed") {
      setMfaRequired(outcome.mfaRequired);
      onRequirement(outcome.mfaRequired);
      setError(f.nameNotSaved);
    } else {
      setError(outcome.passwordIncorrect ? t("incorrectPasswordDescription") : f.nameNotSaved);
    }
    setBusy(false);
    setTimeout(() => passwordField.current?.focus(), 0);
  };

  return (
    <Modal title={f.changeDisplayName} onDismiss={dismiss}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          if (secondStep) {
            void submit();
          } else if (nameValid) {
            setSecondStep(true);
          }
        }}
      >
        <label htmlFor={nameId} className="text-sm font-medium">
          {f.newDisplayName}
        </label>
        <input
          id={nameId}
          ref={nameField}
          dir="auto"
          spellCheck={false}
          maxLength={80}
          className={INPUT}
          value={name}
          readOnly={secondStep}
          aria-invalid={!nameValid}
          aria-describedby={ruleId}
          onChange={(event) => setName(event.target.value)}
        />
        <p id={ruleId} className={MUTED}>
          {f.nameRule}
        </p>
        {secondStep ? (
          mfaRequired === null && error === "" ? (
            <p role="status" className={`${MUTED} flex items-center gap-2`}>
              <span aria-hidden="true" className="h-4 w-4 animate-spin rounded-full border-2 border-line border-t-accent" />
              {f.checkingRequirements}
            </p>
          ) : (
            <>
              <label htmlFor={passwordId} className="text-sm font-medium">
                {t("vaultPassword")}
              </label>
              <input
                id={passwordId}
                ref={passwordField}
                type="password"
                autoComplete="off"
                className={INPUT}
                value={password}
                disabled={mfaRequired === null || busy}
                onChange={(event) => setPassword(event.target.value)}
              />
              {mfaRequired === true ? (
                <CodeEntry
                  backupMode={backupMode}
                  code={code}
                  disabled={busy}
                  onModeChange={setBackupMode}
                  onCodeChange={setCode}
                />
              ) : null}
            </>
          )
        ) : null}
        {error === "" ? null : (
          <p role="alert" className={ERROR_LINE}>
            {/* eslint-disable-next-line outside-text/outside-text -- only the dialog's own texts are set here */}
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} onClick={dismiss}>
            {t("cancel")}
          </button>
          {secondStep ? (
            <button type="submit" className={PRIMARY_BUTTON} disabled={!canSubmit}>
              {t("authorizeAndSave")}
            </button>
          ) : (
            <button type="submit" className={PRIMARY_BUTTON} disabled={!nameValid}>
              {t("save")}
            </button>
          )}
        </div>
      </form>
    </Modal>
  );
}
