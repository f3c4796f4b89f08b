// Mounted inside the main layout: polls the core while the layout is shown
// and stops when it is left. Renders nothing.
import { useEffect, useRef } from "react";
import { useLocation } from "wouter";

import { SecurityPollerService, pageSecurityPollerDeps } from "./security-poller-service";

export interface SecurityPollerProps {
  /** Where a locked core sends the user; the router's own navigation when left out. */
  readonly navigate?: (path: string) => void;
}

export function SecurityPoller({ navigate }: SecurityPollerProps) {
  const [, routerNavigate] = useLocation();
  const navigateRef = useRef<(path: string) => void>(navigate ?? routerNavigate);

  useEffect(() => {
    navigateRef.current = navigate ?? routerNavigate;
  });

  useEffect(() => {
    const go = (path: string): void => navigateRef.current(path);
    const service = new SecurityPollerService(pageSecurityPollerDeps(go));
    service.start();
    return () => service.dispose();
  }, []);

  return null;
}
