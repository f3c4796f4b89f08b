// The page's one auto-lock synchronisation state, on the real bridge and service.
import { secondFactorRequests } from "../../api/second-factor-requests";
import { nativeWallet } from "../../native/native-wallet";
import { getDesktopSession, getWalletSessionIdentitySnapshot } from "../../session/service-session";
import { AutoLockPolicySync } from "./auto-lock-sync";

export const autoLockPolicySync = new AutoLockPolicySync({
  native: {
    status: () => nativeWallet.status(),
    beginAutoLockPolicySync: () => nativeWallet.beginAutoLockPolicySync(),
    applySignedAutoLockPolicy: (payload, signature) => nativeWallet.applySignedAutoLockPolicy(payload, signature),
    setAutoLockPolicy: (policy) => nativeWallet.setAutoLockPolicy(policy),
  },
  signedPolicy: (token, nonce, signal) => secondFactorRequests.signedPolicy(token, nonce, signal),
  getDesktopSession,
  signedInWallet: getWalletSessionIdentitySnapshot,
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  warn: (message) => console.warn(message),
});
