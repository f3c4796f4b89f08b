import { useEffect } from "react";

import { inDesktopShell } from "../../api/desktop-shell";
import { autoLockOf } from "../../preferences/read-as";
import { useWalletPreferences } from "../../preferences/use-wallet-preferences";
import { useWalletSessionIdentity } from "../../session/use-session-identity";
import { autoLockPolicySync } from "./page-sync";

/**
 * Puts the signed-in wallet's saved auto-lock choice into force whenever the
 * wallet or the choice changes, inside the desktop program only.
 */
export function useAutoLockPreference(): void {
  const walletId = useWalletSessionIdentity();
  const { data } = useWalletPreferences();
  const policy = autoLockOf(data);
  useEffect(() => {
    if (walletId === null || policy === null || !inDesktopShell()) {
      return;
    }
    void autoLockPolicySync.applyPreference(walletId, policy);
  }, [walletId, policy]);
}
