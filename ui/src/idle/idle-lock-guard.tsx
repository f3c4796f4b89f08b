// Mounted once around the gates for the life of the page. While the idle
// dialog is up it takes the place of everything inside it, so no screen
// keeps the locked wallet's data on show.
import type { ReactNode } from "react";
import { useEffect, useRef, useState, useSyncExternalStore } from "react";

import { useLocale } from "../i18n";
import { useNavigateRef } from "../shared/use-navigate-ref";
import { IdleGuardService, pageIdleGuardDeps } from "./idle-guard-service";
import { IdleLockDialog } from "./idle-lock-dialog";
import type { IdleLockTexts } from "./idle-lock-texts";

export interface IdleLockGuardProps {
  readonly children?: ReactNode;
  /** Where the dialog's button goes; the router's own navigation when left out. */
  readonly navigate?: (path: string) => void;
}

const noSubscription = (): (() => void) => () => {};
const noDialog = (): IdleLockTexts | null => null;

export function IdleLockGuard({ children, navigate }: IdleLockGuardProps) {
  const { locale } = useLocale();
  const go = useNavigateRef(navigate);
  const localeRef = useRef(locale);
  const [guard, setGuard] = useState<IdleGuardService | null>(null);

  useEffect(() => {
    const service = new IdleGuardService(pageIdleGuardDeps(go, localeRef.current));
    service.start();
    setGuard(service);
    return () => service.dispose();
  }, [go]);

  useEffect(() => {
    localeRef.current = locale;
    guard?.setLocale(locale);
  }, [guard, locale]);

  const dialog = useSyncExternalStore(
    guard?.subscribe ?? noSubscription,
    guard?.getDialog ?? noDialog,
  );

  if (dialog !== null && guard !== null) {
    return <IdleLockDialog texts={dialog} onConfirm={() => guard.acknowledge()} />;
  }
  return <>{children}</>;
}
