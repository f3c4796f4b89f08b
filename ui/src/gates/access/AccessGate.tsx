import type { ReactNode } from "react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useLocation } from "wouter";

import { useNavigateRef } from "../../shared/use-navigate-ref";

import { accessText } from "../../i18n/access-texts";
import { useLocale } from "../../i18n/locale-context";
import { pageStorage } from "../../storage/page-storage";
import { isDesktopShell, nativeWallet } from "../../native/native-wallet";
import { FullWindowSpinner } from "../FullWindowSpinner";
import { SecurityHoldScreen } from "../hold/SecurityHoldScreen";
import { checkRegionAccess } from "../region/region-check";
import { serviceSessionPort } from "../session-port";
import { isWalletSetupPath } from "../../shell/routes";
import { AccessContext, accessContextValue } from "./access-context";
import type { AccessGateDeps, ExistingWalletAnswer } from "./access-gate-machine";
import { AccessGateController } from "./access-gate-machine";
import { AccessDenialScreen } from "./AccessDenialScreen";

export interface ExistingWalletsPanelProps {
  /** The access gate's existing-wallet access check, for the set-up screen to call on entering a wallet. */
  readonly onEnterExistingWallet: () => Promise<ExistingWalletAnswer>;
  readonly existingLoginBusy: boolean;
}

export interface AccessGateProps {
  readonly children?: ReactNode;
  /** The send screen in recovery-only mode, under the options of a fully signed-in wallet. */
  readonly renderRecoveryPanel?: () => ReactNode;
  /** The wallet set-up screen in existing-wallets-only mode, under the options otherwise. */
  readonly renderExistingWalletsPanel?: (props: ExistingWalletsPanelProps) => ReactNode;
  /** Whether the gate acts; inside the desktop program by default. */
  readonly desktop?: boolean;
  /** Replaces what the gate runs on (tests). */
  readonly deps?: Partial<Omit<AccessGateDeps, "navigate">>;
}

/**
 * Lets the screens through only while the wallet service allows normal
 * access from this region and connection for the signed-in wallet, and shows
 * the security-hold screen while the wallet is held. In a plain browser it
 * passes everything.
 */
export function AccessGate({ desktop, children, ...props }: AccessGateProps) {
  const [acting] = useState(() => desktop ?? isDesktopShell());
  return acting ? <DesktopAccessGate {...props}>{children}</DesktopAccessGate> : <>{children}</>;
}

function DesktopAccessGate({
  children,
  renderRecoveryPanel,
  renderExistingWalletsPanel,
  deps,
}: Omit<AccessGateProps, "desktop">) {
  const { locale } = useLocale();
  const [path] = useLocation();
  const navigate = useNavigateRef();

  const [controller] = useState(
    () =>
      new AccessGateController({
        session: serviceSessionPort,
        checkRegion: (token) => checkRegionAccess(token),
        readPublicInfo: () => nativeWallet.publicInfo(),
        storage: pageStorage(),
        windowEvents: window,
        ...deps,
        navigate,
      }),
  );
  useEffect(() => {
    controller.setLocale(locale);
  }, [controller, locale]);
  useEffect(() => {
    controller.start();
    return () => controller.dispose();
  }, [controller]);

  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const access = useMemo(
    () => accessContextValue(snapshot, controller.isNormalAccessCurrent),
    [snapshot, controller],
  );

  const container = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    // React 18 has no prop for inert: set the attribute so a hidden screen takes no focus or input.
    container.current?.toggleAttribute("inert", snapshot.checking);
  });

  const checkingLabel = accessText(locale, "checking");
  const { hold, manageChoice, record, checking, signIn, existingBusy } = snapshot;

  if (hold !== null && !(manageChoice && isWalletSetupPath(path))) {
    return (
      <SecurityHoldScreen
        heldIdentity={hold}
        onRetry={() => void controller.holdRetry()}
        onManage={controller.manageWallets}
        storage={deps?.storage}
      />
    );
  }
  if (record === null) {
    return <FullWindowSpinner label={checkingLabel} />;
  }

  const allowed = record.normalAccess && snapshot.accessGranted && hold === null;
  const options =
    signIn?.mfaComplete && hold === null ? (
      <>
        <p className="mb-4 text-center text-sm text-fg-muted">{accessText(locale, "recovery")}</p>
        {renderRecoveryPanel?.()}
      </>
    ) : (
      renderExistingWalletsPanel?.({
        onEnterExistingWallet: controller.enterExistingWallet,
        existingLoginBusy: existingBusy,
      })
    );

  return (
    <AccessContext.Provider value={access}>
      <div ref={container} hidden={checking} data-testid="access-gate-content">
        {allowed ? (
          children
        ) : (
          <AccessDenialScreen
            locale={locale}
            record={record}
            message={snapshot.message}
            busy={existingBusy}
            optionsOpen={snapshot.optionsOpen}
            onRetry={controller.retry}
            onToggleOptions={controller.toggleOptions}
            options={options}
          />
        )}
      </div>
      {checking && <FullWindowSpinner label={checkingLabel} />}
    </AccessContext.Provider>
  );
}
