// The read-only Security page: the native boundary, the service session and
// the authenticator's state. Outside the desktop program it asks nobody.
import { ShieldCheck, ShieldQuestion } from "lucide-react";
import { useEffect, useState } from "react";
import { Link } from "wouter";

import { secondFactorRequests } from "../api/second-factor-requests";
import type { TotpStatusReply } from "../api/schemas/second-factor";
import { inDesktopShell } from "../api/desktop-shell";
import { failureText } from "../shared/outside-text";
import { ltrIsolate } from "../i18n/bidi";
import type { SecurityKey } from "../i18n";
import { useTranslation } from "../i18n";
import { nativeWallet, type SecurityStatus } from "../native/native-wallet";
import { getDesktopSession } from "../session/service-session";
import { AUTHENTICATOR_SETUP_PATH, WALLET_SETUP_PATH } from "../shell/routes";
import { verifiedAutoLock } from "./auto-lock-label";
import { useFlowTexts } from "./texts";
import { CARD, ERROR_LINE, MUTED } from "./ui/styles";
import { OutsideText } from "../shared/OutsideText";

/** The maker's site; a followed link opens in the system browser. */
export const MAKER_ADDRESS = "https://www.ombrevale.com/";

interface Posture {
  readonly server: SecurityKey;
  readonly error: string;
  readonly native: SecurityStatus | null;
  readonly totp: TotpStatusReply | null;
}

const INITIAL: Posture = { server: "notAuthenticated", error: "", native: null, totp: null };

function usePosture(shell: boolean): Posture {
  const [posture, setPosture] = useState<Posture>(INITIAL);
  useEffect(() => {
    if (!shell) {
      return undefined;
    }
    let active = true;
    const read = async () => {
      let native: SecurityStatus;
      try {
        native = await nativeWallet.status();
      } catch (error) {
        if (active) {
          setPosture({ ...INITIAL, server: "nativeIpcFailure", error: failureText(error) });
        }
        return;
      }
      if (!active) {
        return;
      }
      if (native.state !== "UNLOCKED") {
        setPosture({ ...INITIAL, native, server: native.state === "LOCKED" ? "nativeWalletLocked" : "securityHold" });
        return;
      }
      try {
        const session = await getDesktopSession();
        const totp = await secondFactorRequests.totpStatus(session.accessToken);
        if (active) {
          setPosture({ server: "authenticatedSession", error: "", native, totp });
        }
      } catch (error) {
        if (active) {
          setPosture({ ...INITIAL, native, server: "authenticationFailed", error: failureText(error) });
        }
      }
    };
    void read();
    return () => {
      active = false;
    };
  }, [shell]);
  return posture;
}

function Row({ label, value }: { readonly label: string; readonly value: string }) {
  return (
    <div className="flex flex-wrap justify-between gap-2 border-b border-line py-2 last:border-b-0">
      <dt className="text-sm text-fg-muted">{label}</dt>
      <dd className="text-sm font-medium">{value}</dd>
    </div>
  );
}

export function SecurityScreen() {
  const { t } = useTranslation();
  const f = useFlowTexts();
  const shell = inDesktopShell();
  const posture = usePosture(shell);
  const active = posture.native?.native_boundary === true;
  const notHere = t("notVerifiedHere");
  const autoLock = verifiedAutoLock(posture.native);

  const boundaryTitle = active ? t("nativeBoundaryActive") : shell ? t("checkingNativeBoundary") : t("browserPreview");
  const boundaryText = active
    ? t("nativeBoundaryConfirmed")
    : shell
      ? t("nativeBoundaryPending")
      : t("browserPreviewDescription");

  let twoFactor: string;
  let twoFactorLink = null;
  if (posture.totp?.available === true) {
    twoFactor = posture.totp.enabled ? t("enabled") : t("notEnabled");
    twoFactorLink = posture.totp.enabled ? (
      <Link href="/settings" className="text-sm text-accent underline">
        {t("manageAuthenticator")}
      </Link>
    ) : (
      <Link href={AUTHENTICATOR_SETUP_PATH} className="text-sm text-accent underline">
        {t("enableAuthenticator")}
      </Link>
    );
  } else {
    twoFactor = t("authenticatorUnavailable");
  }

  return (
    <div className="flex flex-col gap-6 text-fg">
      <header>
        <h1 className="text-2xl font-semibold">{t("securityPosture")}</h1>
        <p className={MUTED}>{t("securityPostureDescription")}</p>
      </header>

      <section className={`${CARD} flex flex-col gap-2`} aria-labelledby="security-two-factor">
        <h2 id="security-two-factor" className="text-lg font-semibold">
          {t("twoFactorAuthentication")}
        </h2>
        <p className="text-sm">{twoFactor}</p>
        {twoFactorLink}
      </section>

      <section
        className={`${CARD} flex flex-col gap-3 ${active ? "border-success-line bg-success-surface" : ""}`}
        aria-labelledby="security-boundary"
      >
        <h2 id="security-boundary" className="flex items-center gap-2 text-lg font-semibold">
          {active ? (
            <ShieldCheck aria-hidden="true" className="h-5 w-5 text-success" />
          ) : (
            <ShieldQuestion aria-hidden="true" className="h-5 w-5 text-fg-muted" />
          )}
          {boundaryTitle}
        </h2>
        <p className={active ? "text-sm text-fg" : MUTED}>{boundaryText}</p>
        <dl>
          <Row label={t("ombrevaleServer")} value={t(posture.server)} />
          <Row
            label={t("localStorage")}
            // The algorithms' names read left to right in any page.
            value={active ? ltrIsolate("Argon2id + AES-256-GCM") : shell ? notHere : t("noWalletKeys")}
          />
          <Row label={t("localDeviceProtection")} value={shell ? notHere : t("nativeAppRequired")} />
          <Row
            label={t("keyIsolation")}
            value={active ? t("keyIsolationActive") : shell ? notHere : t("nativeAppRequired")}
          />
        </dl>
        {posture.error === "" ? null : (
          <p role="alert" className={ERROR_LINE}>
            <OutsideText text={posture.error} />
          </p>
        )}
      </section>

      <section className={`${CARD} flex flex-col gap-2`} aria-labelledby="security-fingerprint">
        <h2 id="security-fingerprint" className="text-lg font-semibold">
          {t("networkFingerprint")}
        </h2>
        <dl>
          <Row label={`${t("clientId")}:`} value={notHere} />
          <Row label={`${t("lastSync")}:`} value={notHere} />
          <Row label={`${t("tlsCertificate")}:`} value={notHere} />
        </dl>
        <a href={MAKER_ADDRESS} target="_blank" rel="noopener noreferrer" className="self-start text-sm text-accent underline">
          {f.makerWebsite}
        </a>
      </section>

      <Link href={WALLET_SETUP_PATH} className="self-start text-sm text-accent underline">
        {t("manageNativeVault")}
      </Link>

      <details className={`${CARD} flex flex-col gap-2`}>
        <summary className="cursor-pointer font-semibold">
          {t("advancedSecurity")}
          <span className={`block font-normal ${MUTED}`}>{t("advancedSecurityDescription")}</span>
        </summary>
        <p className="mt-3 text-sm">{t("advancedSecurityBoundary")}</p>
        <p className="mt-2 text-sm">{t("advancedSecurityBrowser")}</p>
      </details>

      <section className={`${CARD} flex flex-col gap-2`} aria-labelledby="security-protection">
        <h2 id="security-protection" className="text-lg font-semibold">
          {t("walletAccessProtection")}
        </h2>
        <dl>
          <div className="flex flex-wrap justify-between gap-2 border-b border-line py-2">
            <dt>
              <span className="block text-sm font-medium">{t("automaticWalletLock")}</span>
              <span className={MUTED}>{t("automaticWalletLockDescription")}</span>
            </dt>
            <dd className="text-sm">{autoLock === null ? notHere : t(autoLock)}</dd>
          </div>
          <div className="flex flex-wrap justify-between gap-2 py-2">
            <dt>
              <span className="block text-sm font-medium">{t("transactionAuthorisation")}</span>
              <span className={MUTED}>{t("transactionAuthorisationDescription")}</span>
            </dt>
            <dd className="text-sm">{notHere}</dd>
          </div>
        </dl>
      </section>
    </div>
  );
}
