// Stub of the session identity hook: the session branch replaces this file.
import { useSyncExternalStore } from "react";

import { getWalletSessionIdentitySnapshot, subscribeDesktopSession } from "./service-session";

/** The fully signed-in wallet's id (getWalletSessionIdentitySnapshot), re-rendering on change. */
export function useWalletSessionIdentity(): string | null {
  return useSyncExternalStore(subscribeDesktopSession, getWalletSessionIdentitySnapshot);
}
