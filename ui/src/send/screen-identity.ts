// What the Send screen is built from. The screen starts afresh, its form
// emptied, whenever this identity changes, so it names only what must
// discard a payment in progress: another wallet, another access mode, a new
// commit of access, another URL query.
import type { AccessContextValue } from "../gates/access/access-context";

export interface SendScreenIdentity {
  readonly identity: string;
  readonly recoveryOnly: boolean;
}

export function sendScreenIdentity(
  walletId: string | null,
  access: Pick<AccessContextValue, "normalAccess" | "renewing" | "permissionKey">,
  desktop: boolean,
  search: string,
): SendScreenIdentity {
  // A renewed sign-in of the same wallet being confirmed is no change of
  // mode: rebuilding here would throw the user's form away mid-edit.
  const recoveryOnly = desktop && !(access.normalAccess || access.renewing);
  return {
    identity: `${walletId ?? "locked"}:${String(recoveryOnly)}:${String(access.permissionKey)}:${search}`,
    recoveryOnly,
  };
}
