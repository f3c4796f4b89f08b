// Mounted inside the main layout: polls the core while the layout is shown
// and stops when it is left. Renders nothing.
import { useEffect } from "react";

import { useNavigateRef } from "../shared/use-navigate-ref";
import { SecurityPollerService, pageSecurityPollerDeps } from "./security-poller-service";

export interface SecurityPollerProps {
  /** Where a locked core sends the user; the router's own navigation when left out. */
  readonly navigate?: (path: string) => void;
}

export function SecurityPoller({ navigate }: SecurityPollerProps) {
  const go = useNavigateRef(navigate);

  useEffect(() => {
    const service = new SecurityPollerService(pageSecurityPollerDeps(go));
    service.start();
    return () => service.dispose();
  }, [go]);

  return null;
}
