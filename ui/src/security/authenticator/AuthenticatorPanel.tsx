// The authenticator panel of wallet set-up: offers enrolment, enrols, and
// verifies a code at sign-in. The setup key and the backup codes live only
// in this component's state and go with it.
import { copySecret, type SecretCopyRefusal, secretCopyRefusal } from "../../shared/secret-clipboard";
import { secretCopyTexts } from "../../shared/secret-copy-texts";
import { ShieldCheck } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { secondFactorRequests } from "../../api/second-factor-requests";
import { serviceErrorCode } from "../../api/service-code";
import { useTranslation } from "../../i18n";
import { nativeWallet, type PublicWalletInfo } from "../../native/native-wallet";
import {
  authenticateWithTotp,
  type DesktopSession,
  getDesktopSession,
  markDesktopSessionMfaComplete,
  recordAuditEvent,
  resetDesktopSession,
} from "../../session/service-session";
import { GuardedStorage, pageStorage } from "../../storage/page-storage";
import { useFlowTexts } from "../texts";
import { CARD, ERROR_LINE, INFO_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON, SUCCESS_LINE, WARNING_LINE } from "../ui/styles";
import {
  authenticatorCodeInput,
  backupCodeInput,
  dismissalKey,
  isAuthenticatorCode,
  isBackupCode,
  isBackupCodeSet,
  normaliseSetupKey,
  otpauthAddress,
} from "./authenticator-codes";
import { BackupCodeList } from "./BackupCodeList";
import { enrolmentIdentity, type EnrolmentIdentity, sameEnrolmentIdentity } from "./enrolment-identity";
import { FACTOR_REQUIRED_CODES, failureDetail } from "./panel-failure";
import { QrCode } from "../ui/QrCode";
import { OutsideText } from "../../shared/OutsideText";

export interface AuthenticatorPanelProps {
  /** The route asked for enrolment ("/wallet-setup/authenticator"). */
  readonly explicitEnrollment: boolean;
  /** Enters the wallet once it may be entered; a failure is shown in the panel. */
  readonly onComplete: () => Promise<void>;
  /** Locks the wallet, ends the service session and shows the set-up menu. */
  readonly onLockAndReturn: () => void;
  /**
   * Called just before a sign-in with the typed code replaces the service
   * session: the gates check access afresh and may show the set-up screen
   * anew, which should then come back to this panel.
   */
  readonly onSessionReplacing?: () => void;
}

const storage = new GuardedStorage(pageStorage);
const COPIED_MS = 2000;

interface HeldEnrolment {
  readonly identity: EnrolmentIdentity;
}

export function AuthenticatorPanel({ explicitEnrollment, onComplete, onLockAndReturn, onSessionReplacing }: AuthenticatorPanelProps) {
  const { locale, t } = useTranslation();
  const f = useFlowTexts();
  const [local, setLocal] = useState<PublicWalletInfo | null>(null);
  const [available, setAvailable] = useState<boolean | undefined>(undefined);
  const [verificationMode, setVerificationMode] = useState(false);
  const [verified, setVerified] = useState(false);
  const [setupKey, setSetupKey] = useState<string | null>(null);
  const [keyShown, setKeyShown] = useState(false);
  const [code, setCode] = useState("");
  const [backupMode, setBackupMode] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [status, setStatus] = useState("");
  const [backupCodes, setBackupCodes] = useState<readonly string[] | null>(null);
  const [codesSaved, setCodesSaved] = useState(false);
  const [copy, setCopy] = useState<"idle" | "copied" | "failed">("idle");
  // Why the program refused the last copy, when it said why.
  const [copyRefusal, setCopyRefusal] = useState<SecretCopyRefusal | undefined>(undefined);
  const held = useRef<HeldEnrolment | null>(null);
  const alive = useRef(true);
  const verifying = useRef(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const overlayField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      held.current = null;
    };
  }, []);

  // Start: the wallet, the session and the authenticator's status.
  useEffect(() => {
    let active = true;
    const start = async () => {
      let info: PublicWalletInfo;
      try {
        info = await nativeWallet.publicInfo();
      } catch {
        return;
      }
      if (!active) {
        return;
      }
      setLocal(info);
      if (info.wallet_kind !== "full") {
        return;
      }
      try {
        const session = await getDesktopSession();
        const totp = await secondFactorRequests.totpStatus(session.accessToken);
        if (!active) {
          return;
        }
        setAvailable(totp.available);
        if (totp.enabled) {
          setVerificationMode(true);
          setVerified(session.mfaComplete);
        }
      } catch (failure) {
        if (!active) {
          return;
        }
        if (serviceErrorCode(failure) === "TOTP_REQUIRED") {
          setAvailable(true);
          setVerificationMode(true);
          return;
        }
        setError(`${t("authenticatorEnrollment")}: ${t("error")} ${failureDetail(failure)}`);
        setAvailable(false);
      }
    };
    void start();
    return () => {
      active = false;
    };
  }, [t]);

  const overlayShown = verificationMode && setupKey === null && !verified;

  useEffect(() => {
    if (!explicitEnrollment) {
      return undefined;
    }
    const handle = setTimeout(() => {
      rootRef.current?.scrollIntoView({ behavior: "smooth" });
      rootRef.current?.focus();
    }, 100);
    return () => clearTimeout(handle);
  }, [explicitEnrollment, available]);

  useEffect(() => {
    if (!overlayShown) {
      return undefined;
    }
    const handle = setTimeout(() => overlayField.current?.focus(), 50);
    return () => clearTimeout(handle);
  }, [overlayShown]);

  useEffect(() => {
    if (copy !== "copied") {
      return undefined;
    }
    const handle = setTimeout(() => setCopy("idle"), COPIED_MS);
    return () => clearTimeout(handle);
  }, [copy]);

  const clearSecrets = useCallback(() => {
    setCode("");
    setSetupKey(null);
    setKeyShown(false);
  }, []);

  const enrol = async (restart: boolean) => {
    setError("");
    setStatus("");
    setBusy(true);
    try {
      const session = await getDesktopSession();
      const reply = await secondFactorRequests.totpEnroll(session.accessToken);
      const key = normaliseSetupKey(reply.secret);
      if (!alive.current) {
        return;
      }
      setSetupKey(key);
      setCode("");
      setBackupCodes(null);
      setCodesSaved(false);
      setKeyShown(false);
      setVerificationMode(true);
      if (restart) {
        setStatus(f.freshSetup);
      }
    } catch {
      if (alive.current) {
        setError(`${restart ? f.restartEnrollment : t("authenticatorEnrollment")}: ${t("error")}`);
      }
    } finally {
      if (alive.current) {
        setBusy(false);
      }
    }
  };

  const back = () => {
    if (busy || verified || setupKey === null) {
      return;
    }
    clearSecrets();
    setError("");
    setStatus("");
    setVerificationMode(false);
  };

  const currentIdentity = async (): Promise<{ identity: EnrolmentIdentity; session: DesktopSession }> => {
    const [info, session] = await Promise.all([nativeWallet.publicInfo(), getDesktopSession()]);
    return { identity: enrolmentIdentity(info, session), session };
  };

  const markVerified = (session: DesktopSession) => {
    setCode("");
    setVerified(true);
    setError("");
    recordAuditEvent("TOTP_VERIFIED", session.walletId);
  };

  const verify = async () => {
    if (verifying.current || (held.current !== null && backupCodes !== null)) {
      return;
    }
    const inBackup = setupKey === null && backupMode;
    const typed = inBackup ? code.toUpperCase() : code;
    if (!(inBackup ? isBackupCode(typed) : isAuthenticatorCode(typed))) {
      setError(f.exactlySixDigits);
      return;
    }
    verifying.current = true;
    setBusy(true);
    setError("");
    const enrolling = setupKey !== null;
    try {
      let session: DesktopSession;
      try {
        session = await getDesktopSession();
      } catch (failure) {
        const needsFactor = FACTOR_REQUIRED_CODES.has(serviceErrorCode(failure) ?? "");
        if (enrolling || !needsFactor) {
          throw failure;
        }
        onSessionReplacing?.();
        session = await authenticateWithTotp(typed, inBackup);
        if (!alive.current) {
          return;
        }
        if (!session.mfaComplete) {
          throw new Error("incomplete");
        }
        markVerified(session);
        return;
      }
      const before = await currentIdentity();
      const reply = await secondFactorRequests.totpVerify(session.accessToken, typed);
      if (reply.verified !== true) {
        throw new Error("not verified");
      }
      if (enrolling || reply.backupCodes !== undefined) {
        if (!isBackupCodeSet(reply.backupCodes)) {
          throw new Error("invalid codes");
        }
        const after = await currentIdentity();
        if (!alive.current || !sameEnrolmentIdentity(before.identity, after.identity)) {
          return;
        }
        held.current = { identity: after.identity };
        setBackupCodes(reply.backupCodes);
        setCodesSaved(false);
        clearSecrets();
        markVerified(after.session);
        return;
      }
      if (!session.mfaComplete) {
        session = await markDesktopSessionMfaComplete(session);
      }
      if (!session.mfaComplete) {
        throw new Error("incomplete");
      }
      if (alive.current) {
        markVerified(session);
      }
    } catch {
      if (alive.current) {
        setError(f.verificationFailed);
      }
    } finally {
      verifying.current = false;
      if (alive.current) {
        setBusy(false);
      }
    }
  };

  const finish = async () => {
    setBusy(true);
    setError("");
    setStatus(f.checkingWalletAccess);
    try {
      let session = await getDesktopSession();
      const enrolment = held.current;
      if (enrolment !== null) {
        const now = await currentIdentity();
        if (!sameEnrolmentIdentity(enrolment.identity, now.identity)) {
          throw new Error("changed");
        }
        if (!session.mfaComplete) {
          session = await markDesktopSessionMfaComplete(session);
        }
      }
      if (!alive.current) {
        return;
      }
      setStatus("");
      if (!session.mfaComplete) {
        setVerified(false);
        setVerificationMode(true);
        setError(f.verificationRequired);
        return;
      }
      held.current = null;
      setBackupCodes(null);
      setCodesSaved(false);
      clearSecrets();
      await onComplete();
    } catch {
      if (alive.current) {
        setStatus("");
        setError(f.accessNotConfirmed);
      }
    } finally {
      if (alive.current) {
        setBusy(false);
      }
    }
  };

  const notNow = () => {
    if (local !== null) {
      storage.write(dismissalKey(local.wallet_id), "1");
    }
    resetDesktopSession();
    void finish();
  };

  const copyKey = async () => {
    if (setupKey === null) {
      return;
    }
    try {
      await copySecret(setupKey);
      setCopy("copied");
    } catch (failure) {
      setCopyRefusal(secretCopyRefusal(failure));
      setCopy("failed");
    }
  };

  const continueEnabled =
    verified &&
    !busy &&
    (held.current !== null
      ? backupCodes !== null && backupCodes.length === 10 && codesSaved
      : backupCodes === null || codesSaved);

  const errorLine = error === "" ? null : (
    <p role="alert" className={ERROR_LINE}>
      <OutsideText text={error} />
    </p>
  );
  const lockButton = (
    <button type="button" className={SECONDARY_BUTTON} onClick={onLockAndReturn} disabled={busy}>
      {f.lockAndReturn}
    </button>
  );

  if (local === null || local.wallet_kind !== "full") {
    return null;
  }

  if (overlayShown) {
    const valid = backupMode ? isBackupCode(code) : isAuthenticatorCode(code);
    return (
      <div className="fixed inset-0 z-50 flex items-center justify-center bg-overlay/60 p-4">
        <section
          role="dialog"
          aria-modal="true"
          aria-labelledby="authenticator-verification-title"
          className={`${CARD} flex w-full max-w-md flex-col gap-4`}
        >
          <h2 id="authenticator-verification-title" className="flex items-center gap-2 text-xl font-semibold">
            <ShieldCheck aria-hidden="true" className="h-5 w-5 text-accent" />
            {f.verificationTitle}
          </h2>
          <p className={MUTED}>{f.verificationHint}</p>
          <form
            className="flex flex-col gap-3"
            onSubmit={(event) => {
              event.preventDefault();
              void verify();
            }}
          >
            <label htmlFor="authenticator-sign-in-code" className="sr-only">
              {backupMode ? f.backupCodePlaceholder : f.authenticatorCode}
            </label>
            <input
              id="authenticator-sign-in-code"
              ref={overlayField}
              className={`${INPUT} text-center font-mono text-lg tracking-widest`}
              autoComplete="one-time-code"
              inputMode={backupMode ? "text" : "numeric"}
              dir="ltr"
              placeholder={backupMode ? f.backupCodePlaceholder : "000000"}
              maxLength={backupMode ? 32 : 6}
              value={code}
              disabled={busy}
              onChange={(event) =>
                setCode(backupMode ? backupCodeInput(event.target.value) : authenticatorCodeInput(event.target.value))
              }
            />
            <button type="submit" className={PRIMARY_BUTTON} disabled={!valid || busy}>
              {f.verifyAndEnter}
            </button>
          </form>
          <button
            type="button"
            className="self-start text-sm text-accent underline"
            onClick={() => {
              setCode("");
              setBackupMode((mode) => !mode);
            }}
          >
            {backupMode ? t("useAuthenticatorCode") : t("useBackupCode")}
          </button>
          {errorLine}
          <div className="flex justify-end">{lockButton}</div>
        </section>
      </div>
    );
  }

  if (verificationMode) {
    return (
      <div ref={rootRef} tabIndex={-1} className="outline-none">
        <section className={`${CARD} flex flex-col gap-4`} aria-labelledby="authenticator-enrollment-title">
          <h2 id="authenticator-enrollment-title" className="text-xl font-semibold">
            {t("authenticatorEnrollment")}
          </h2>
          {status === "" ? null : (
            <p role="status" className={INFO_LINE}>
              {status}
            </p>
          )}
          {verified ? (
            <div className="flex flex-col gap-4">
              <p className={SUCCESS_LINE}>{f.verifiedSuccessfully}</p>
              {backupCodes === null ? null : (
                <BackupCodeList codes={backupCodes} saved={codesSaved} onSavedChange={setCodesSaved} />
              )}
              <button type="button" className={PRIMARY_BUTTON} disabled={!continueEnabled} onClick={() => void finish()}>
                {f.continueToWallet}
              </button>
            </div>
          ) : setupKey === null ? null : (
            <ol className="flex flex-col gap-5">
              <li className="flex flex-col gap-2">
                <h3 className="font-medium">{f.step1Title}</h3>
                <p className={MUTED}>{f.step1Text}</p>
                <div className="self-start rounded-md border border-line p-2">
                  <QrCode text={otpauthAddress(setupKey)} label={f.step1Title} errorText={t("qrError")} />
                </div>
              </li>
              <li className="flex flex-col gap-2">
                <h3 className="font-medium">{f.step2Title}</h3>
                <p className={MUTED}>{f.step2Text}</p>
                <button
                  type="button"
                  className="self-start text-sm text-accent underline"
                  aria-expanded={keyShown}
                  onClick={() => setKeyShown((shown) => !shown)}
                >
                  {keyShown ? t("hideSetupKey") : f.showSetupKey}
                </button>
                {keyShown ? (
                  <div className="flex flex-wrap items-center gap-2">
                    <code aria-label={f.setupKey} dir="ltr" className="break-all rounded bg-surface-raised px-2 py-1 font-mono text-sm">
                      {setupKey}
                    </code>
                    <button type="button" className={SECONDARY_BUTTON} onClick={() => void copyKey()}>
                      {copy === "copied" ? t("copied") : t("copy")}
                    </button>
                    {copy === "failed" ? (
                      <p role="alert" className="text-sm text-danger">
                        {copyRefusal === undefined ? f.copyFailed : secretCopyTexts(locale)[copyRefusal]}
                      </p>
                    ) : null}
                  </div>
                ) : null}
                <div className={WARNING_LINE}>
                  <strong>{f.important}</strong> <span>{f.importantText}</span>
                </div>
              </li>
              <li className="flex flex-col gap-2">
                <h3 className="font-medium">{f.step3Title}</h3>
                <p className={MUTED}>{f.step3Text}</p>
                <form
                  className="flex flex-wrap gap-2"
                  onSubmit={(event) => {
                    event.preventDefault();
                    void verify();
                  }}
                >
                  <label htmlFor="authenticator-enrol-code" className="sr-only">
                    {f.authenticatorCode}
                  </label>
                  <input
                    id="authenticator-enrol-code"
                    className={`${INPUT} max-w-[10rem] text-center font-mono tracking-widest`}
                    autoComplete="one-time-code"
                    inputMode="numeric"
                    dir="ltr"
                    placeholder="000000"
                    maxLength={6}
                    value={code}
                    disabled={busy}
                    onChange={(event) => setCode(authenticatorCodeInput(event.target.value))}
                  />
                  <button type="submit" className={PRIMARY_BUTTON} disabled={!isAuthenticatorCode(code) || busy}>
                    {f.verify}
                  </button>
                </form>
              </li>
            </ol>
          )}
          {errorLine}
          {verified ? null : (
            <div className="flex flex-wrap gap-2">
              {setupKey === null ? null : (
                <button type="button" className={SECONDARY_BUTTON} disabled={busy} onClick={back}>
                  {t("back")}
                </button>
              )}
              <button type="button" className={SECONDARY_BUTTON} disabled={busy} onClick={() => void enrol(true)}>
                {f.restartEnrollment}
              </button>
            </div>
          )}
        </section>
      </div>
    );
  }

  if (available === undefined) {
    return explicitEnrollment ? (
      <div ref={rootRef} tabIndex={-1} className="outline-none">
        <section className={`${CARD} flex items-center gap-3`} aria-busy="true">
          <h2 className="font-semibold">{t("authenticator")}</h2>
          <span aria-hidden="true" className="h-4 w-4 animate-spin rounded-full border-2 border-line border-t-accent" />
          <span className={MUTED}>{t("loading")}</span>
        </section>
      </div>
    ) : null;
  }

  const dismissed = storage.read(dismissalKey(local.wallet_id)) === "1";
  if (available && !explicitEnrollment && dismissed) {
    return errorLine;
  }

  return (
    <div ref={rootRef} tabIndex={-1} className="outline-none">
      <section className={`${CARD} flex flex-col gap-3`} aria-labelledby="authenticator-offer-title">
        <h2 id="authenticator-offer-title" className="flex items-center gap-2 text-xl font-semibold">
          <ShieldCheck aria-hidden="true" className="h-5 w-5 text-accent" />
          {t("authenticator")}
        </h2>
        <p className="text-sm font-medium">{t("statusNotEnabled")}</p>
        <p className={MUTED}>{available ? f.offerText : `${f.offerText} ${f.offerUnavailable}`}</p>
        {errorLine}
        <div className="flex flex-wrap gap-2">
          {available ? (
            <>
              <button type="button" className={PRIMARY_BUTTON} disabled={busy} onClick={() => void enrol(false)}>
                {f.setUpAuthenticator}
              </button>
              <button type="button" className={SECONDARY_BUTTON} disabled={busy} onClick={notNow}>
                {f.notNow}
              </button>
            </>
          ) : null}
          {lockButton}
        </div>
      </section>
    </div>
  );
}
