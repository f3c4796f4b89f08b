import { useSyncExternalStore } from "react";

import { getWalletSessionIdentitySnapshot, subscribeDesktopSession } from "./service-session";

function subscribe(onChange: () => void): () => void {
  return subscribeDesktopSession(() => onChange());
}

/** The fully signed-in wallet's id (getWalletSessionIdentitySnapshot), re-rendering on change. */
export function useWalletSessionIdentity(): string | null {
  return useSyncExternalStore(subscribe, getWalletSessionIdentitySnapshot, getWalletSessionIdentitySnapshot);
}
