// The upper half of the "recover" view: a wallet rebuilt from its recovery
// phrase, stored only once the wallet service has authorised it.
import { RotateCcw, ShieldCheck } from "lucide-react";
import { useEffect, useId, useRef, useState, useSyncExternalStore } from "react";

import { useLocale } from "../../i18n";
import { ENGLISH_MARKS, EnglishText } from "../../i18n/EnglishText";
import { nativeWallet } from "../../native/native-wallet";
import { completeRestoredDesktopSession, resetDesktopSession } from "../../session/service-session";
import {
  ErrorBox,
  PasswordField,
  primaryButtonClass,
  secondaryButtonClass,
  SetupCard,
  Spinner,
  textButtonClass,
  WalletNameField,
} from "../panel-pieces";
import { PasswordRuleChecklist, useConfirmationMarks } from "../password/PasswordRuleChecklist";
import { passwordTexts } from "../password/password-texts";
import { setupTexts } from "../texts/use-setup-texts";
import { authorizeRestore } from "./restore-api";
import { RecoveryPhraseField } from "./RecoveryPhraseField";
import { isCodeReady, isRestoreFormReady, type RestoreDeps, RestoreFlow } from "./restore-flow";

export interface RestoreWalletPanelProps {
  readonly onRestored: () => void;
  readonly onCommitted: () => void;
  readonly onFinalizingChange: (finalizing: boolean) => void;
  /** Replaces what the flow runs on (tests). */
  readonly deps?: Partial<RestoreDeps>;
}

export function RestoreWalletPanel({ onRestored, onCommitted, onFinalizingChange, deps }: RestoreWalletPanelProps) {
  const { locale } = useLocale();
  const { text, shown } = setupTexts(locale);
  const [callbacks] = useState(() => ({ onRestored, onCommitted, onFinalizingChange, locale }));
  callbacks.onRestored = onRestored;
  callbacks.onCommitted = onCommitted;
  callbacks.onFinalizingChange = onFinalizingChange;
  callbacks.locale = locale;
  const [flow] = useState(
    () =>
      new RestoreFlow({
        prepareRestore: (...args) => nativeWallet.prepareRestore(...args),
        commitRestore: (...args) => nativeWallet.commitRestore(...args),
        cancelRestore: (attemptId) => nativeWallet.cancelRestore(attemptId),
        publicInfo: () => nativeWallet.publicInfo(),
        lock: () => nativeWallet.lock(),
        authorize: authorizeRestore,
        complete: completeRestoredDesktopSession,
        resetSession: resetDesktopSession,
        onCommitted: () => callbacks.onCommitted(),
        onFinalizingChange: (finalizing) => callbacks.onFinalizingChange(finalizing),
        onRestored: () => callbacks.onRestored(),
        phraseRefusedText: () => setupTexts(callbacks.locale).sentence("recoveryPhraseChecksum"),
        ...deps,
      }),
  );
  useEffect(() => () => flow.dispose(), [flow]);
  const state = useSyncExternalStore(flow.subscribe, flow.getSnapshot);

  const [walletName, setWalletName] = useState(() => text("restoredWallet"));
  const [phrase, setPhrase] = useState("");
  const [passphrase, setPassphrase] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [code, setCode] = useState("");
  const [backupMode, setBackupMode] = useState(false);

  // The flow asks for the secrets to go: the passwords and the code after a
  // preparation, a refused code, a failure and a cancel; the phrase and
  // passphrase only when the user cancels.
  const [clearedAt, setClearedAt] = useState(state.clearCount);
  if (clearedAt !== state.clearCount) {
    setClearedAt(state.clearCount);
    setPassword("");
    setConfirmation("");
    setCode("");
  }
  const [phraseClearedAt, setPhraseClearedAt] = useState(state.phraseClearCount);
  if (phraseClearedAt !== state.phraseClearCount) {
    setPhraseClearedAt(state.phraseClearCount);
    setPhrase("");
    setPassphrase("");
  }

  const confirmText = passwordTexts(locale).confirm;
  const { mismatchId, confirmationMarks } = useConfirmationMarks(password, confirmation);

  // The button pressed was disabled while the operation ran, which dropped
  // the focus to the page's body: after a failure it goes to the phrase when
  // the core refused the phrase (the message describes the field), else to
  // the message itself.
  const errorId = useId();
  const errorBox = useRef<HTMLParagraphElement>(null);
  const phraseField = useRef<HTMLTextAreaElement>(null);
  const focusedFailure = useRef(state.failureCount);
  useEffect(() => {
    if (state.busy || focusedFailure.current === state.failureCount) {
      return;
    }
    focusedFailure.current = state.failureCount;
    (state.phraseRefused ? phraseField.current : errorBox.current)?.focus();
  }, [state.busy, state.failureCount, state.phraseRefused]);

  if (state.factorStep) {
    const codeLabel = backupMode ? "Backup code" : "Authenticator code";
    return (
      <SetupCard icon={ShieldCheck} title={<EnglishText text="Authenticator verification required" />}>
        <div {...ENGLISH_MARKS} className="flex flex-col gap-4">
          <p className="text-sm text-fg-muted">Your wallet has not been saved. Verify your identity to complete restoration.</p>
          <form
            className="flex flex-col gap-4"
            onSubmit={(event) => {
              event.preventDefault();
              void flow.verifyCode(code, backupMode);
            }}
          >
            <PasswordField
              label={codeLabel}
              placeholder={backupMode ? "Enter backup code" : "Enter 6-digit code"}
              value={code}
              onValueChange={setCode}
              autoComplete="one-time-code"
              disabled={state.busy}
            />
            <ErrorBox message={state.error} />
            <button type="submit" className={primaryButtonClass} disabled={state.busy || !isCodeReady(code, backupMode)}>
              {state.busy && <Spinner />}
              {state.busy ? "Verifying..." : "Verify and restore"}
            </button>
          </form>
          <div className="flex flex-wrap items-center justify-between gap-3">
            <button
              type="button"
              className={textButtonClass}
              disabled={state.busy}
              onClick={() => {
                setBackupMode(!backupMode);
                setCode("");
              }}
            >
              {backupMode ? "Use Authenticator instead" : "Use a backup code"}
            </button>
            <button type="button" className={secondaryButtonClass} disabled={state.busy} onClick={() => void flow.cancel()}>
              Cancel restoration
            </button>
          </div>
        </div>
      </SetupCard>
    );
  }

  const form = { walletName, phrase, passphrase, password, confirmation };
  const ready = !state.busy && isRestoreFormReady(form);
  return (
    <SetupCard icon={RotateCcw} title={shown("restoreWallet")}>
      <p className="text-sm text-fg-muted">{shown("restoreWalletDescription")}</p>
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          if (ready) {
            void flow.prepare(form, () => {
              setPassword("");
              setConfirmation("");
            });
          }
        }}
      >
        <WalletNameField required label={shown("walletName")} value={walletName} onValueChange={setWalletName} disabled={state.busy} />
        <RecoveryPhraseField
          value={phrase}
          disabled={state.busy}
          onValueChange={setPhrase}
          refusedBy={state.phraseRefused && state.error !== "" ? errorId : undefined}
          fieldRef={phraseField}
        />
        <PasswordField label={shown("optionalBip39Passphrase")} value={passphrase} onValueChange={setPassphrase} autoComplete="off" placeholder="" disabled={state.busy} />
        <p className="rounded-md border border-warning-line bg-warning-surface px-3 py-2 text-sm text-warning">{shown("passphraseWarning")}</p>
        <PasswordField label={shown("newVaultPassword")} value={password} onValueChange={setPassword} disabled={state.busy} />
        <PasswordField
          label={confirmText}
          placeholder={confirmText}
          value={confirmation}
          onValueChange={setConfirmation}
          disabled={state.busy}
          {...confirmationMarks}
        />
        <PasswordRuleChecklist password={password} confirmation={confirmation} mismatchId={mismatchId} />
        <ErrorBox message={state.error} id={errorId} boxRef={errorBox} />
        <button type="submit" className={primaryButtonClass} disabled={!ready}>
          {state.busy && <Spinner />}
          <EnglishText text={state.busy ? "Checking restoration..." : "Continue securely"} />
        </button>
      </form>
    </SetupCard>
  );
}
