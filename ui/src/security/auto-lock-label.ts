// The auto-lock choices by the name the settings dictionary gives them, and
// what the Security page reports of the choice in force.
import type { SecurityKey } from "../i18n";
import type { AutoLockPolicy, SecurityStatus } from "../native/native-wallet";

export const AUTO_LOCK_LABELS: Readonly<Record<AutoLockPolicy, SecurityKey>> = {
  never: "autoLockNever",
  "15m": "autoLock15m",
  "30m": "autoLock30m",
  "1h": "autoLock1h",
};

/**
 * The automatic lock the native core reports for the unlocked wallet, by its
 * label; null while the core has not answered, when no wallet is unlocked, or
 * for a policy this interface does not know (the page then says it is not
 * verified).
 */
export function verifiedAutoLock(status: SecurityStatus | null): SecurityKey | null {
  if (status?.state !== "UNLOCKED") {
    return null;
  }
  return Object.hasOwn(AUTO_LOCK_LABELS, status.auto_lock_policy) ? AUTO_LOCK_LABELS[status.auto_lock_policy] : null;
}
