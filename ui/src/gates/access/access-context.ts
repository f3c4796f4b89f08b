// What the access gate tells the screens inside it.
import { createContext, useContext } from "react";

import type { AccessGateSnapshot } from "./access-gate-machine";

export interface AccessContextValue {
  /** The last region record allows new wallets, no check runs and no hold is shown. */
  readonly canCreateWallet: boolean;
  /** Normal access was committed for the current sign-in, no check runs and no hold is shown. */
  readonly normalAccess: boolean;
  /**
   * Normal access is held for a renewed sign-in of the same wallet that is
   * being confirmed: the screens stay as they are (acting still waits for
   * `isNormalAccessCurrent`), and only a failed confirmation changes access.
   */
  readonly renewing: boolean;
  /** Changes whenever the committed access does; screens acting on access re-create on it. */
  readonly permissionKey: number;
  /** Asked at the moment of acting: access is committed for exactly the fully signed-in wallet now held. */
  readonly isNormalAccessCurrent: () => boolean;
}

/** What a screen reads outside the access gate: nothing is allowed. */
export const OUTSIDE_ACCESS_GATE: AccessContextValue = Object.freeze({
  canCreateWallet: false,
  normalAccess: false,
  renewing: false,
  permissionKey: 0,
  isNormalAccessCurrent: () => false,
});

export const AccessContext = createContext<AccessContextValue>(OUTSIDE_ACCESS_GATE);

export function useAccess(): AccessContextValue {
  return useContext(AccessContext);
}

export function accessContextValue(
  snapshot: AccessGateSnapshot,
  isNormalAccessCurrent: () => boolean,
): AccessContextValue {
  const { record, checking, hold } = snapshot;
  const settled = record !== null && !checking && hold === null;
  return {
    canCreateWallet: settled && record.canCreateWallet,
    normalAccess:
      settled && record.normalAccess && snapshot.accessGranted && snapshot.committedForSignIn,
    // Only a renewal changes the held sign-in without withdrawing access first.
    renewing:
      settled && record.normalAccess && snapshot.accessGranted && snapshot.signIn !== null && !snapshot.committedForSignIn,
    permissionKey: snapshot.permissionKey,
    isNormalAccessCurrent,
  };
}
