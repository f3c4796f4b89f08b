import type { ReactNode } from "react";
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { useLocation } from "wouter";

import { useNavigateRef } from "../../shared/use-navigate-ref";

import { useLocale } from "../../i18n/locale-context";
import { translate } from "../../i18n/use-translation";
import { isDesktopShell, nativeWallet } from "../../native/native-wallet";
import { FullWindowSpinner } from "../FullWindowSpinner";
import { SecurityHoldScreen } from "../hold/SecurityHoldScreen";
import type { GateSessionPort } from "../session-port";
import { serviceSessionPort } from "../session-port";
import { WALLET_SETUP_PATH } from "../../shell/routes";
import { AuthenticationFailedCard } from "./AuthenticationFailedCard";
import type { WalletGateDeps } from "./wallet-gate-machine";
import { WalletGateController, walletGateView } from "./wallet-gate-machine";

export interface WalletGateProps {
  readonly children?: ReactNode;
  /** Whether the page runs inside the desktop program; asked of the bridge by default. */
  readonly desktop?: boolean;
  /** Replaces what the gate runs on (tests). */
  readonly deps?: Partial<Omit<WalletGateDeps, "navigate" | "session">>;
  readonly session?: GateSessionPort;
}

/**
 * Shows the routes only once a wallet exists, is unlocked and is signed in
 * with the wallet service; sends the user to wallet set-up otherwise. The two
 * set-up routes always pass.
 */
export function WalletGate({ children, desktop, deps, session = serviceSessionPort }: WalletGateProps) {
  const { locale } = useLocale();
  const [path] = useLocation();
  const navigate = useNavigateRef();

  const [controller] = useState(
    () =>
      new WalletGateController({
        isDesktop: () => desktop ?? isDesktopShell(),
        listWallets: () => nativeWallet.list(),
        securityStatus: () => nativeWallet.status(),
        publicInfo: () => nativeWallet.publicInfo(),
        ...deps,
        session,
        navigate,
      }),
  );
  useEffect(() => {
    void controller.check(path);
    return () => controller.dispose();
  }, [controller, path]);

  const result = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const subscribeHold = useCallback(
    (changed: () => void) => session.subscribeWalletHold(() => changed()),
    [session],
  );
  const held = useSyncExternalStore(subscribeHold, () => session.getWalletHoldSnapshot());

  const manage = () => {
    session.resetDesktopSession();
    navigate(WALLET_SETUP_PATH);
  };

  switch (walletGateView(result, path)) {
    case "security-hold":
      return (
        <SecurityHoldScreen heldIdentity={held ?? ""} onRetry={controller.retry} onManage={manage} />
      );
    case "authentication-failed":
      return (
        <AuthenticationFailedCard
          presentationKey={result.presentationKey}
          onRetry={controller.retry}
          onManage={manage}
        />
      );
    case "spinner":
      return <FullWindowSpinner label={translate(locale, "loading")} />;
    case "children":
      return <>{children}</>;
  }
}
