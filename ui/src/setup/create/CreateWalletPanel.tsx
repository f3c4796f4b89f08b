// The "create" view: name and password, the 24 words shown once, then three
// of them typed back.
import { ArrowRight, KeyRound, ShieldAlert } from "lucide-react";
import type { ReactNode } from "react";
import { useEffect, useId, useState, useSyncExternalStore } from "react";

import { useLocale } from "../../i18n";
import { translate } from "../../i18n/use-translation";
import { nativeWallet } from "../../native/native-wallet";
import { resetDesktopSession } from "../../session/service-session";
import { pageTimers } from "../../shared/timers";
import {
  ErrorBox,
  fieldMessageId,
  inputClass,
  PasswordField,
  primaryButtonClass,
  secondaryButtonClass,
  SetupCard,
  Spinner,
  WalletNameField,
} from "../panel-pieces";
import { isNewPasswordReady } from "../password/password-rules";
import { PasswordRuleChecklist, useConfirmationMarks } from "../password/PasswordRuleChecklist";
import { passwordTexts } from "../password/password-texts";
import { setupTexts } from "../texts/use-setup-texts";
import { hasWalletName } from "../wallet-name";
import { CreationFlow, type CreationDeps } from "./creation-flow";

export interface CreateWalletPanelProps {
  readonly onCreated: () => void;
  /** Replaces what the flow runs on (tests). */
  readonly deps?: Partial<CreationDeps>;
}

export function CreateWalletPanel({ onCreated, deps }: CreateWalletPanelProps) {
  const { locale } = useLocale();
  const [flow] = useState(
    () =>
      new CreationFlow({
        create: (password, walletName, confirmation) => nativeWallet.create(password, walletName, confirmation),
        verifyRecoveryWords: (walletId, indices, words) => nativeWallet.verifyRecoveryWords(walletId, indices, words),
        cancelCreation: (walletId) => nativeWallet.cancelCreation(walletId),
        resetSession: resetDesktopSession,
        timers: pageTimers,
        onCreated: () => onCreatedRef.current(),
        incorrectWordsText: () => setupTexts(localeRef.current).sentence("incorrectRecoveryWords"),
        ...deps,
      }),
  );
  const onCreatedRef = useLatest(onCreated);
  const localeRef = useLatest(locale);
  useEffect(() => () => flow.dispose(), [flow]);
  const state = useSyncExternalStore(flow.subscribe, flow.getSnapshot);

  const [name, setName] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [answers, setAnswers] = useState<readonly string[]>(["", "", ""]);
  const { text, shown } = setupTexts(locale);
  const confirmText = passwordTexts(locale).confirm;
  const { mismatchId, confirmationMarks } = useConfirmationMarks(password, confirmation);
  const nameId = useId();

  if (state.step === "form") {
    const passwordReady = isNewPasswordReady(password, confirmation);
    const ready = !state.busy && passwordReady && hasWalletName(name);
    // The name is all that holds the button: the field's message says why, on the button too.
    const nameMissing = !state.busy && passwordReady && !hasWalletName(name);
    return (
      <SetupCard icon={KeyRound} title={shown("createNewWallet")}>
        <p className="text-sm text-fg-muted">{shown("createWalletDescription")}</p>
        <form
          className="flex flex-col gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            if (!ready) {
              return;
            }
            void flow.generate(name, password, confirmation, () => {
              setPassword("");
              setConfirmation("");
            });
          }}
        >
          {/* With the passwords ready, a name never typed is all that holds the button: the field says so. */}
          <WalletNameField
            id={nameId}
            required
            insist={passwordReady}
            label={shown("walletName")}
            placeholder={text("walletName")}
            value={name}
            onValueChange={setName}
            disabled={state.busy}
          />
          <PasswordField label={shown("vaultPassword")} value={password} onValueChange={setPassword} disabled={state.busy} />
          <PasswordField
            label={confirmText}
            placeholder={confirmText}
            value={confirmation}
            onValueChange={setConfirmation}
            disabled={state.busy}
            {...confirmationMarks}
          />
          <PasswordRuleChecklist password={password} confirmation={confirmation} mismatchId={mismatchId} />
          <ErrorBox message={state.error} />
          {/* Unavailable, not disabled: a disabled button is no stop of the keyboard, so Tab from the confirmation would pass over it and its reason. */}
          <button
            type="submit"
            className={primaryButtonClass}
            aria-disabled={!ready}
            aria-describedby={nameMissing ? fieldMessageId(nameId) : undefined}
          >
            {state.busy && <Spinner />}
            {shown("generateWallet")}
          </button>
        </form>
      </SetupCard>
    );
  }

  if (state.step === "words") {
    return (
      <SetupCard icon={KeyRound} title={shown("createNewWallet")}>
        <div className="flex flex-col gap-3 rounded-lg border border-warning-line bg-warning-surface p-4 text-warning">
          <h3 className="flex items-center gap-2 font-semibold">
            <ShieldAlert aria-hidden="true" className="h-5 w-5" />
            {shown("recoveryPhrase")}
          </h3>
          <p className="text-sm">{shown("recoveryPhraseWarning")}</p>
        </div>
        <ol className="grid grid-cols-2 gap-2 sm:grid-cols-3" dir="ltr" data-testid="recovery-words">
          {state.words.map((word, index) => (
            <li key={`${String(index)}-${word}`} className="flex gap-2 rounded-md border border-line bg-surface-raised px-3 py-2 font-mono text-fg">
              <span className="select-none text-fg-muted">{`${String(index + 1)}.`}</span>
              <span lang="en">{word}</span>
            </li>
          ))}
        </ol>
        <ErrorBox message={state.error} />
        <button
          type="button"
          className={primaryButtonClass}
          disabled={state.busy}
          onClick={() => {
            setAnswers(["", "", ""]);
            flow.showCheck();
          }}
        >
          {shown("verifyBackup")}
          <ArrowRight aria-hidden="true" className="h-4 w-4 rtl:rotate-180" />
        </button>
      </SetupCard>
    );
  }

  const complete = !state.busy && answers.every((answer) => answer.trim() !== "");
  return (
    <SetupCard icon={KeyRound} title={shown("verifyBackup")}>
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          if (complete) {
            void flow.verify(answers);
          }
        }}
      >
        {state.indices.map((position, i) => (
          <WordAnswer
            key={position}
            label={shown("wordNumber", { number: position })}
            value={answers[i] ?? ""}
            disabled={state.busy}
            onChange={(value) => setAnswers((all) => all.map((answer, j) => (j === i ? value : answer)))}
          />
        ))}
        <ErrorBox message={state.error} />
        <div className="flex flex-wrap gap-3">
          <button
            type="button"
            className={secondaryButtonClass}
            disabled={state.busy}
            onClick={() => {
              setAnswers(["", "", ""]);
              flow.back();
            }}
          >
            {translate(locale, "back")}
          </button>
          <button type="submit" className={`${primaryButtonClass} flex-1`} disabled={!complete}>
            {state.busy && <Spinner />}
            {shown("verifyComplete")}
          </button>
        </div>
      </form>
    </SetupCard>
  );
}

function WordAnswer({
  label,
  value,
  disabled,
  onChange,
}: {
  readonly label: ReactNode;
  readonly value: string;
  readonly disabled: boolean;
  readonly onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium text-fg-muted">
        {label}
      </label>
      <input
        id={id}
        type="text"
        dir="ltr"
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        className={inputClass}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

function useLatest<T>(value: T): { readonly current: T } {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}
