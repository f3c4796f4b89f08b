// The lower half of the "recover" view: recovery packages, the unlocked
// wallet's backup sealed under a fresh Recovery Key that never leaves this
// computer; the service keeps only the sealed text.
import { copySecret, type SecretCopyRefusal, secretCopyRefusal } from "../../shared/secret-clipboard";
import { secretCopyTexts } from "../../shared/secret-copy-texts";
import { Copy, Eye, EyeOff, PackageOpen, Trash2, Upload } from "lucide-react";
import { useCallback, useEffect, useId, useRef, useState } from "react";

import { formatDateTime } from "../../i18n/numbers";
import { translate } from "../../i18n/use-translation";
import { nativeWallet } from "../../native/native-wallet";
import { getDesktopSession, recordAuditEvent } from "../../session/service-session";
import { ConfirmDialog, PasswordPrompt } from "../dialogs";
import type { PanelMessage } from "../panel-message";
import { inputClass, MessageText, primaryButtonClass, secondaryButtonClass, SetupCard, Spinner, textButtonClass } from "../panel-pieces";
import { useSetupTexts } from "../texts/use-setup-texts";
import {
  deleteRecoveryPackage,
  fetchRecoveryPackage,
  listRecoveryPackages,
  type RecoveryPackageEntry,
  uploadRecoveryPackage,
} from "./recovery-api";
import { OutsideText } from "../../shared/OutsideText";
import { failureText, isolatedOutsideText } from "../../shared/outside-text";

/** A failure's own message when the script or the service raised it; a native refusal (plain text) gets the fallback, a sentence of ours. */
export function scriptOrServiceMessage(failure: unknown, fallback: PanelMessage): PanelMessage {
  return failure instanceof Error ? failureText(failure) : fallback;
}

/** The core's refusal of a command that needs the unlocked wallet. */
const WALLET_LOCKED = "wallet is locked";

/** A package's time in the interface locale, or undefined when it cannot be read as a time. */
function readablePackageDate(createdAt: string, locale: string): string | undefined {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? undefined : formatDateTime(locale, date, { dateStyle: "medium", timeStyle: "short" });
}

/**
 * A package's time for a sentence: in the interface locale (the formatter's
 * own marks kept), or, when it cannot be read, the service's text as it came,
 * without direction characters and isolated.
 */
export function packageDate(createdAt: string, locale: string): string {
  return readablePackageDate(createdAt, locale) ?? isolatedOutsideText(createdAt);
}

/** A package's time on its own: as `packageDate` says it, the service's unreadable text through `OutsideText`. */
function PackageDate({ createdAt, locale }: { readonly createdAt: string; readonly locale: string }) {
  const readable = readablePackageDate(createdAt, locale);
  return readable === undefined ? <OutsideText text={createdAt} /> : <>{readable}</>;
}

export function RecoveryPackagePanel() {
  const { locale, text, shown, sentence, marks } = useSetupTexts();
  const [recoveryKey, setRecoveryKey] = useState("");
  const [packageText, setPackageText] = useState("");
  const [message, setMessage] = useState<PanelMessage>("");
  const [busy, setBusy] = useState(false);
  const [packages, setPackages] = useState<readonly RecoveryPackageEntry[]>([]);
  const [asking, setAsking] = useState(false);
  const [newKeyShown, setNewKeyShown] = useState(false);
  const [keyRevealed, setKeyRevealed] = useState(false);
  const [copied, setCopied] = useState(false);
  // Why the last copy failed, shown until the next one.
  const [copyFailure, setCopyFailure] = useState<SecretCopyRefusal | "failed" | null>(null);
  const [deleting, setDeleting] = useState<RecoveryPackageEntry | null>(null);
  const mounted = useRef(true);
  const fileId = useId();
  const keyId = useId();

  const refreshList = useCallback(async () => {
    try {
      const session = await getDesktopSession();
      const listed = await listRecoveryPackages(session.accessToken);
      if (mounted.current) {
        setPackages(listed);
      }
    } catch {
      // The list stays as it was: without a signed-in wallet there is none.
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refreshList();
    return () => {
      mounted.current = false;
    };
  }, [refreshList]);

  const createAndUpload = async (vaultPassword: string | null) => {
    setAsking(false);
    if (vaultPassword === null || vaultPassword === "") {
      setBusy(false);
      return;
    }
    try {
      const exported = await nativeWallet.exportRecoveryPackage(vaultPassword);
      const session = await getDesktopSession();
      await uploadRecoveryPackage(session.accessToken, exported.package);
      recordAuditEvent("RECOVERY_PACKAGE_UPLOADED", session.walletId);
      if (!mounted.current) {
        return;
      }
      setRecoveryKey(exported.recoveryKey);
      setPackageText(exported.package);
      setNewKeyShown(true);
      setKeyRevealed(false);
      setMessage(sentence("recoveryPackageUploaded"));
      void refreshList();
    } catch (failure) {
      if (mounted.current) {
        // The wallet may have locked while the password was asked.
        setMessage(
          failureText(failure) === WALLET_LOCKED ? sentence("recoveryPackageLocked") : scriptOrServiceMessage(failure, sentence("recoveryPackageFailed")),
        );
      }
    } finally {
      if (mounted.current) {
        setBusy(false);
      }
    }
  };

  // A package is made from the unlocked wallet: locked, the user is told so
  // before being asked for a password the core would refuse.
  const startCreation = async () => {
    setBusy(true);
    setMessage("");
    const state = await nativeWallet.status().then((status) => status.state, () => "LOCKED");
    if (!mounted.current) {
      return;
    }
    if (state === "UNLOCKED") {
      setAsking(true);
      return;
    }
    setMessage(sentence("recoveryPackageLocked"));
    setBusy(false);
  };

  const fetchPackage = async (entry: RecoveryPackageEntry) => {
    try {
      const session = await getDesktopSession();
      const ciphertext = await fetchRecoveryPackage(session.accessToken, entry.id);
      if (mounted.current) {
        setPackageText(ciphertext);
        setMessage(sentence("recoveryCiphertextFetched"));
      }
    } catch (failure) {
      if (mounted.current) {
        setMessage(scriptOrServiceMessage(failure, sentence("recoveryPackageFetchFailed")));
      }
    }
  };

  const answerDelete = async (confirmed: boolean) => {
    const entry = deleting;
    setDeleting(null);
    if (!confirmed || entry === null) {
      return;
    }
    try {
      const session = await getDesktopSession();
      await deleteRecoveryPackage(session.accessToken, entry.id);
      await refreshList();
    } catch (failure) {
      if (mounted.current) {
        setMessage(scriptOrServiceMessage(failure, sentence("recoveryPackageDeleteFailed")));
      }
    }
  };

  const copyKey = async () => {
    try {
      await copySecret(recoveryKey);
      if (mounted.current) {
        setCopied(true);
        setCopyFailure(null);
      }
    } catch (failure) {
      // The key stays on screen to be copied by hand.
      if (mounted.current) {
        setCopied(false);
        setCopyFailure(secretCopyRefusal(failure) ?? "failed");
      }
    }
  };

  return (
    <SetupCard icon={PackageOpen} title={shown("encryptedRecoveryPackage")}>
      <p className="text-sm text-fg-muted">{shown("recoveryEncrypted")}</p>
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          className={primaryButtonClass}
          disabled={busy || newKeyShown}
          onClick={() => void startCreation()}
        >
          {busy ? <Spinner /> : <Upload aria-hidden="true" className="h-4 w-4" />}
          {shown("createUpload")}
        </button>
        <label htmlFor={fileId} className="sr-only">
          {shown("backupFile")}
        </label>
        <input
          id={fileId}
          type="file"
          accept=".json"
          className="text-sm text-fg-muted file:me-3 file:rounded-md file:border file:border-line file:bg-surface-raised file:px-3 file:py-1.5 file:text-fg"
          onChange={(event) => {
            const file = event.target.files?.[0];
            if (file !== undefined) {
              void file.text().then((content) => mounted.current && setPackageText(content), () => undefined);
            }
          }}
        />
      </div>

      <div className="flex flex-col gap-2">
        <label htmlFor={keyId} className="sr-only">
          {shown("recoveryKeyPlaceholder")}
        </label>
        <div className="flex gap-2">
          <input
            id={keyId}
            type={keyRevealed ? "text" : "password"}
            dir="ltr"
            autoComplete="off"
            spellCheck={false}
            className={`${inputClass} font-mono`}
            placeholder={text("recoveryKeyPlaceholder")}
            {...marks("recoveryKeyPlaceholder")}
            value={recoveryKey}
            onChange={(event) => setRecoveryKey(event.target.value)}
          />
          {newKeyShown && (
            <>
              <button
                type="button"
                className={secondaryButtonClass}
                aria-label={keyRevealed ? text("hideRecoveryKey") : text("showRecoveryKey")}
                aria-pressed={keyRevealed}
                onClick={() => setKeyRevealed(!keyRevealed)}
              >
                {keyRevealed ? <EyeOff aria-hidden="true" className="h-4 w-4" /> : <Eye aria-hidden="true" className="h-4 w-4" />}
              </button>
              <button type="button" className={secondaryButtonClass} aria-label={text("copyRecoveryKey")} onClick={() => void copyKey()}>
                <Copy aria-hidden="true" className="h-4 w-4" />
              </button>
            </>
          )}
        </div>
        {copied && (
          <p role="status" className="text-sm text-success">
            {shown("recoveryKeyCopied")}
          </p>
        )}
        {copyFailure !== null && (
          <p role="alert" className="text-sm text-danger">
            {secretCopyTexts(locale)[copyFailure]}
          </p>
        )}
        {newKeyShown && (
          <button
            type="button"
            className={`${secondaryButtonClass} self-start`}
            onClick={() => {
              setNewKeyShown(false);
              setKeyRevealed(false);
              setCopied(false);
              setCopyFailure(null);
            }}
          >
            {shown("recoveryKeySaved")}
          </button>
        )}
      </div>

      <button type="button" className={primaryButtonClass} disabled aria-describedby="recovery-restore-unavailable">
        {shown("decryptRestore")}
      </button>
      <p id="recovery-restore-unavailable" className="rounded-md border border-info-line bg-info-surface px-3 py-2 text-sm text-info">
        {shown("packageRestoreUnavailable")}
      </p>

      {packages.length > 0 && (
        <div className="flex flex-col gap-2">
          <p className="text-sm font-medium">{shown("encryptedPackagesStored")}</p>
          <ul className="flex flex-col gap-2">
            {packages.map((entry) => (
              <li key={entry.id} className="flex items-center justify-between gap-3 rounded-md border border-line bg-surface-raised px-3 py-2">
                <button type="button" className={textButtonClass} onClick={() => void fetchPackage(entry)}>
                  <PackageDate createdAt={entry.createdAt} locale={locale} />
                </button>
                <button type="button" className={secondaryButtonClass} onClick={() => setDeleting(entry)}>
                  <Trash2 aria-hidden="true" className="h-4 w-4" />
                  {shown("delete")}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {packageText !== "" && <span hidden data-testid="recovery-package-loaded" />}
      {message !== "" && (
        <p role="status" className="text-sm text-fg">
          <MessageText message={message} />
        </p>
      )}

      <PasswordPrompt
        open={asking}
        title={shown("encryptedRecoveryPackage")}
        label={text("vaultPassword")}
        confirmLabel={shown("createUpload")}
        cancelLabel={translate(locale, "cancel")}
        onAnswer={(answer) => void createAndUpload(answer)}
      />
      <ConfirmDialog
        open={deleting !== null}
        title={shown("delete")}
        question={shown("deletePackageConfirmation", { date: deleting === null ? "" : packageDate(deleting.createdAt, locale) })}
        confirmLabel={shown("delete")}
        cancelLabel={translate(locale, "cancel")}
        danger
        onAnswer={(confirmed) => void answerDelete(confirmed)}
      />
    </SetupCard>
  );
}
