// "Disable Automatic Locking?": proves the vault password (and a code when
// the service asks) for a one-use challenge, then applies the signed "never".
import { useEffect, useId, useRef, useState } from "react";

import { secondFactorRequests } from "../../api/second-factor-requests";
import { useTranslation } from "../../i18n";
import { nativeWallet } from "../../native/native-wallet";
import { CodeEntry, isCompleteCode } from "../../security/ui/CodeEntry";
import { Modal } from "../../security/ui/Modal";
import { ERROR_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON } from "../../security/ui/styles";
import { getDesktopSession, getWalletSessionIdentitySnapshot } from "../../session/service-session";
import {
  authorizeNever,
  CHALLENGE_TIMEOUT_MS,
  type LoadedChallenge,
  loadNeverChallenge,
  type NativeRefusal,
  type NeverPorts,
} from "./never-flow";
import { autoLockPolicySync } from "./page-sync";

const ports: NeverPorts = {
  requests: secondFactorRequests,
  native: {
    proveAutoLockNever: (proof, password) => nativeWallet.proveAutoLockNever(proof, password),
    status: () => nativeWallet.status(),
  },
  getDesktopSession,
  signedInWallet: getWalletSessionIdentitySnapshot,
  syncSignedAutoLockPolicy: (session, current) => autoLockPolicySync.syncSignedAutoLockPolicy(session, current),
  warn: (message) => console.warn(message),
};

export type NeverDialogOutcome = "saved" | "uncertain" | "cancelled";

export interface NeverDialogProps {
  readonly walletId: string;
  readonly onEnd: (outcome: NeverDialogOutcome) => void;
}

export function NeverDialog({ walletId, onEnd }: NeverDialogProps) {
  const { t } = useTranslation();
  const passwordId = useId();
  const [loaded, setLoaded] = useState<LoadedChallenge | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [refusal, setRefusal] = useState<NativeRefusal>(null);
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [backupMode, setBackupMode] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [loads, setLoads] = useState(0);
  const open = useRef(true);
  const passwordField = useRef<HTMLInputElement>(null);
  const retryButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  useEffect(() => {
    let active = true;
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), CHALLENGE_TIMEOUT_MS);
    setLoading(true);
    setLoaded(null);
    setPassword("");
    setCode("");
    setBackupMode(false);
    loadNeverChallenge(ports, walletId, controller.signal).then(
      (challenge) => {
        if (active) {
          setLoaded(challenge);
          setLoading(false);
        }
      },
      () => {
        if (active) {
          setFailed(true);
          setLoading(false);
        }
      },
    );
    return () => {
      active = false;
      clearTimeout(timer);
      controller.abort();
    };
  }, [walletId, loads]);

  useEffect(() => {
    if (loading) {
      return;
    }
    (loaded === null ? retryButton : passwordField).current?.focus();
  }, [loading, loaded]);

  const required = loaded?.challenge.mfaRequired === true;
  const canAuthorize =
    loaded !== null && !submitting && password !== "" && (!required || isCompleteCode(backupMode, code));

  const retry = () => {
    setFailed(false);
    setRefusal(null);
    setLoads((n) => n + 1);
  };

  const dismiss = () => {
    if (submitting) {
      return;
    }
    setPassword("");
    setCode("");
    onEnd("cancelled");
  };

  const submit = async () => {
    if (!canAuthorize || loaded === null || getWalletSessionIdentitySnapshot() !== walletId) {
      return;
    }
    const typedPassword = password;
    const typedCode = required ? code : null;
    setSubmitting(true);
    setFailed(false);
    setRefusal(null);
    setPassword("");
    setCode("");
    const outcome = await authorizeNever(ports, {
      walletId,
      loaded,
      password: typedPassword,
      code: typedCode,
      isOpen: () => open.current,
    });
    if (!open.current || outcome.kind === "stale") {
      return;
    }
    setSubmitting(false);
    if (outcome.kind === "saved" || outcome.kind === "uncertain") {
      onEnd(outcome.kind);
      return;
    }
    setRefusal(outcome.refusal);
    setFailed(true);
    setLoads((n) => n + 1);
  };

  let alert: { title?: string; text: string } | null = null;
  if (!loading && (failed || loaded === null)) {
    if (loaded !== null && refusal === "password") {
      alert = { title: t("incorrectPassword"), text: t("incorrectPasswordDescription") };
    } else if (loaded !== null && refusal === "hold") {
      alert = { title: t("securityVerificationBlocked"), text: t("securityVerificationBlockedDescription") };
    } else if (loaded !== null) {
      alert = { text: t("autoLockRetryAdvice") };
    } else {
      alert = { text: t("securityVerificationUnavailable") };
    }
  }

  return (
    <Modal title={t("disableAutoLockTitle")} description={t("disableAutoLockDescription")} onDismiss={dismiss}>
      {loading ? (
        <p role="status" className={`${MUTED} flex items-center gap-2`}>
          <span aria-hidden="true" className="h-4 w-4 animate-spin rounded-full border-2 border-line border-t-accent" />
          {t("checkingSecurityPolicy")}
        </p>
      ) : null}
      {alert === null ? null : (
        <div role="alert" className={ERROR_LINE}>
          {alert.title === undefined ? null : <p className="font-semibold">{alert.title}</p>}
          <p>{alert.text}</p>
        </div>
      )}
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        {loaded === null ? null : (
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
              disabled={submitting}
              onChange={(event) => setPassword(event.target.value)}
            />
            {required ? (
              <CodeEntry
                backupMode={backupMode}
                code={code}
                disabled={submitting}
                onModeChange={setBackupMode}
                onCodeChange={setCode}
              />
            ) : null}
          </>
        )}
        <div className="flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} disabled={submitting} onClick={dismiss}>
            {t("cancel")}
          </button>
          {loaded === null ? (
            <button ref={retryButton} type="button" className={PRIMARY_BUTTON} disabled={loading} onClick={retry}>
              {loading ? t("checkingSecurityPolicy") : t("tryAgain")}
            </button>
          ) : (
            <button type="submit" className={PRIMARY_BUTTON} disabled={!canAuthorize}>
              {t("authorize")}
            </button>
          )}
        </div>
      </form>
    </Modal>
  );
}
