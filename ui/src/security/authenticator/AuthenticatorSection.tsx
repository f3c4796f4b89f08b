// The authenticator section of the Settings security tab: enable (on the
// set-up screen), rotate the key, regenerate backup codes, disable. A
// rotated key stays on screen, with its QR code, until its first code is
// confirmed or the user discards it: the service keeps the old key until then.
import { useEffect, useRef, useState } from "react";
import { useLocation } from "wouter";

import { secondFactorRequests } from "../../api/second-factor-requests";
import type { TotpStatusReply } from "../../api/schemas/second-factor";
import { AUTHENTICATOR_SETUP_PATH } from "../../shell/routes";
import { useTranslation } from "../../i18n";
import {
  type DesktopSession,
  getDesktopSession,
  getWalletSessionIdentitySnapshot,
} from "../../session/service-session";
import { useFlowTexts } from "../texts";
import { QrCode } from "../ui/QrCode";
import { ERROR_LINE, INPUT, MUTED, PRIMARY_BUTTON, SECONDARY_BUTTON, WARNING_LINE } from "../ui/styles";
import {
  authenticatorCodeInput,
  isAuthenticatorCode,
  isBackupCodeSet,
  normaliseSetupKey,
  otpauthAddress,
} from "./authenticator-codes";
import { BackupCodeList } from "./BackupCodeList";
import { CodePrompt, type CodeRequest } from "./CodePrompt";
import { OutsideText } from "../../shared/OutsideText";
import { failureText } from "../../shared/outside-text";

type Action = "rotate" | "regenerate" | "disable";

interface PendingPrompt extends CodeRequest {
  readonly resolve: (code: string | null) => void;
}

class Abandoned extends Error {}

function sameSession(a: DesktopSession, b: DesktopSession): boolean {
  return a.accessToken === b.accessToken && a.walletId === b.walletId && a.deviceId === b.deviceId;
}

export function AuthenticatorSection() {
  const { t } = useTranslation();
  const f = useFlowTexts();
  const [, navigate] = useLocation();
  const [status, setStatus] = useState<TotpStatusReply | null>(null);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState("");
  const [busy, setBusy] = useState(false);
  const [prompt, setPrompt] = useState<PendingPrompt | null>(null);
  const [codes, setCodes] = useState<readonly string[] | null>(null);
  const [codesSaved, setCodesSaved] = useState(false);
  const [rotatedKey, setRotatedKey] = useState<string | null>(null);
  const [rotatedCode, setRotatedCode] = useState("");
  const [discarding, setDiscarding] = useState(false);
  const alive = useRef(true);

  const readStatus = async () => {
    setLoading(true);
    try {
      const session = await getDesktopSession();
      const reply = await secondFactorRequests.totpStatus(session.accessToken);
      if (alive.current) {
        setStatus(reply);
        setFailure("");
      }
    } catch (error) {
      if (alive.current) {
        setFailure(failureText(error) || t("authenticatorEnrollmentUnavailable"));
      }
    } finally {
      if (alive.current) {
        setLoading(false);
      }
    }
  };

  useEffect(() => {
    alive.current = true;
    void readStatus();
    return () => {
      alive.current = false;
    };
    // The status is read once when the section shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const askForCode = (request: CodeRequest) =>
    new Promise<string | null>((resolve) => {
      setPrompt({ ...request, resolve });
    });

  const run = async (action: Action) => {
    const wallet = getWalletSessionIdentitySnapshot();
    if (busy || wallet === null) {
      return;
    }
    const stillHere = () => {
      if (!alive.current || getWalletSessionIdentitySnapshot() !== wallet) {
        throw new Abandoned();
      }
    };
    setBusy(true);
    setFailure("");
    try {
      const first = await getDesktopSession();
      stillHere();
      if (first.walletId !== wallet || !first.mfaComplete) {
        throw new Error("session");
      }
      const code = await askForCode({
        backupAllowed: action !== "rotate",
        warning: action === "regenerate" ? t("regenerateWarning") : undefined,
      });
      stillHere();
      if (code === null) {
        return;
      }
      const second = await getDesktopSession();
      stillHere();
      if (!sameSession(first, second) || !second.mfaComplete) {
        throw new Error("session");
      }
      const factor = isAuthenticatorCode(code) ? { code } : { backupCode: code.toUpperCase() };
      if (action === "rotate") {
        const reply = await secondFactorRequests.totpRotate(second.accessToken, code);
        stillHere();
        setRotatedKey(normaliseSetupKey(reply.secret));
        setRotatedCode("");
        setDiscarding(false);
        return;
      }
      if (action === "regenerate") {
        const reply = await secondFactorRequests.totpRegenerate(second.accessToken, factor);
        stillHere();
        if (!isBackupCodeSet(reply.backupCodes)) {
          throw new Error("codes");
        }
        setCodes(reply.backupCodes);
        setCodesSaved(false);
        return;
      }
      await secondFactorRequests.totpDisable(second.accessToken, factor);
      stillHere();
      await readStatus();
    } catch (error) {
      if (!(error instanceof Abandoned) && alive.current) {
        setFailure(t("authenticatorEnrollmentUnavailable"));
      }
    } finally {
      if (alive.current) {
        setBusy(false);
      }
    }
  };

  const confirmRotation = async () => {
    const wallet = getWalletSessionIdentitySnapshot();
    if (busy || rotatedKey === null || !isAuthenticatorCode(rotatedCode) || wallet === null) {
      return;
    }
    const code = rotatedCode;
    setRotatedCode("");
    setBusy(true);
    setFailure("");
    try {
      const session = await getDesktopSession();
      if (session.walletId !== wallet || !session.mfaComplete) {
        throw new Error("session");
      }
      const reply = await secondFactorRequests.totpVerify(session.accessToken, code);
      if (!alive.current) {
        return;
      }
      if (reply.verified !== true || !isBackupCodeSet(reply.backupCodes)) {
        throw new Error("codes");
      }
      setRotatedKey(null);
      setCodes(reply.backupCodes);
      setCodesSaved(false);
    } catch {
      if (alive.current) {
        setFailure(t("authenticatorEnrollmentUnavailable"));
      }
    } finally {
      if (alive.current) {
        setBusy(false);
      }
    }
  };

  const failureLine =
    failure === "" ? null : (
      <p role="alert" className={ERROR_LINE}>
        <OutsideText text={failure} />
      </p>
    );

  let body;
  if (loading && status === null) {
    body = (
      <p role="status" className={MUTED}>
        {t("authenticatorLoading")}
      </p>
    );
  } else if (status === null) {
    return <section className="flex flex-col gap-2">{failureLine ?? <p className={MUTED}>{t("authenticatorEnrollmentUnavailable")}</p>}</section>;
  } else if (!status.available) {
    body = <p className={MUTED}>{t("authenticatorEnrollmentUnavailable")}</p>;
  } else {
    const locked = busy || codes !== null || rotatedKey !== null;
    body = (
      <>
        <p className="text-sm font-medium">{status.enabled ? t("enabled") : t("statusNotEnabled")}</p>
        {status.enabled ? (
          <div className="flex flex-wrap gap-2">
            <button type="button" className={SECONDARY_BUTTON} disabled={locked} onClick={() => void run("rotate")}>
              {t("rotateAuthenticator")}
            </button>
            <button type="button" className={SECONDARY_BUTTON} disabled={locked} onClick={() => void run("regenerate")}>
              {t("regenerateBackupCodes")}
            </button>
            <button type="button" className={SECONDARY_BUTTON} disabled={locked} onClick={() => void run("disable")}>
              {t("disableAuthenticator")}
            </button>
          </div>
        ) : (
          <button type="button" className={`${PRIMARY_BUTTON} self-start`} onClick={() => navigate(AUTHENTICATOR_SETUP_PATH)}>
            {t("enableAuthenticator")}
          </button>
        )}
      </>
    );
  }

  return (
    <section className="flex flex-col gap-3" aria-labelledby="authenticator-section-title">
      <h3 id="authenticator-section-title" className="text-base font-semibold">
        {t("authenticator")}
      </h3>
      {body}
      {rotatedKey === null ? null : (
        <div className="flex flex-col gap-3 rounded-md border border-line bg-surface-raised p-4">
          <h4 className="font-semibold">{t("authenticatorEnrollment")}</h4>
          <p className={MUTED}>{f.rotateInstructions}</p>
          <div className="self-start rounded-md border border-line p-2">
            <QrCode text={otpauthAddress(rotatedKey)} label={t("authenticatorEnrollment")} errorText={t("qrError")} />
          </div>
          <code aria-label={f.setupKey} dir="ltr" className="break-all font-mono text-sm">
            {rotatedKey}
          </code>
          <form
            className="flex flex-wrap gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              void confirmRotation();
            }}
          >
            <label htmlFor="rotated-authenticator-code" className="sr-only">
              {f.authenticatorCode}
            </label>
            <input
              id="rotated-authenticator-code"
              className={`${INPUT} max-w-[10rem] text-center font-mono tracking-widest`}
              autoComplete="one-time-code"
              inputMode="numeric"
              dir="ltr"
              placeholder="000000"
              maxLength={6}
              value={rotatedCode}
              disabled={busy}
              onChange={(event) => setRotatedCode(authenticatorCodeInput(event.target.value))}
            />
            <button type="submit" className={PRIMARY_BUTTON} disabled={busy || !isAuthenticatorCode(rotatedCode)}>
              {t("confirmAuthenticatorCode")}
            </button>
          </form>
          {discarding ? (
            <div className={`${WARNING_LINE} flex flex-col gap-2`} role="alert">
              <p>{f.discardWarning}</p>
              <div className="flex flex-wrap gap-2">
                <button
                  type="button"
                  className={SECONDARY_BUTTON}
                  onClick={() => {
                    setRotatedKey(null);
                    setRotatedCode("");
                    setDiscarding(false);
                  }}
                >
                  {f.discardNewKey}
                </button>
                <button type="button" className={SECONDARY_BUTTON} onClick={() => setDiscarding(false)}>
                  {f.keepNewKey}
                </button>
              </div>
            </div>
          ) : (
            <button type="button" className={`${SECONDARY_BUTTON} self-start`} disabled={busy} onClick={() => setDiscarding(true)}>
              {f.discardNewKey}
            </button>
          )}
        </div>
      )}
      {codes === null ? null : (
        <div className="flex flex-col gap-3 rounded-md border border-line bg-surface-raised p-4">
          <BackupCodeList codes={codes} saved={codesSaved} onSavedChange={setCodesSaved} />
          <button
            type="button"
            className={`${PRIMARY_BUTTON} self-start`}
            disabled={!codesSaved}
            onClick={() => {
              setCodes(null);
              setCodesSaved(false);
            }}
          >
            {t("done")}
          </button>
        </div>
      )}
      {failureLine}
      {prompt === null ? null : (
        <CodePrompt
          backupAllowed={prompt.backupAllowed}
          warning={prompt.warning}
          onAnswer={(code) => {
            setPrompt(null);
            prompt.resolve(code);
          }}
        />
      )}
    </section>
  );
}
