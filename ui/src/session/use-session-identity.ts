import { useEffect, useSyncExternalStore } from "react";

import { inDesktopShell } from "../api/desktop-shell";
import { getDesktopSession, getWalletSessionIdentitySnapshot, subscribeDesktopSession } from "./service-session";

function subscribe(onChange: () => void): () => void {
  return subscribeDesktopSession(() => onChange());
}

/**
 * The fully signed-in wallet's id (getWalletSessionIdentitySnapshot), re-rendering on change.
 * Its first mount inside the desktop program asks for the sign-in, so the first
 * attempt starts as soon as the interface renders; a failure is the gates' affair.
 */
export function useWalletSessionIdentity(): string | null {
  useEffect(() => {
    if (inDesktopShell()) {
      getDesktopSession().catch(() => undefined);
    }
  }, []);
  return useSyncExternalStore(subscribe, getWalletSessionIdentitySnapshot, getWalletSessionIdentitySnapshot);
}
