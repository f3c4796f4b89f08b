import type { Body } from "../body";
import { invalidRequest, ServiceRefusal } from "../http";
import type { Store, WalletRecord } from "../store";

// How a request that may carry an authenticator or backup code names it.
export interface Factor {
  readonly totpCode?: string;
  readonly backupCode?: string;
}

export const BACKUP_CODE_FORMAT = "hex128-v2";

/** The code of a request: `code` (six digits, else a backup code) or the two named members. */
export function factorOf(b: Body): Factor {
  const code = b.optionalText("code", 64);
  const totpCode = b.optionalText("totpCode", 16);
  const backupCode = b.optionalText("backupCode", 64);
  const format = b.optionalText("backupCodeFormat", 32);
  if (format !== undefined && format !== BACKUP_CODE_FORMAT) {
    throw invalidRequest("backupCodeFormat");
  }
  const given = [code, totpCode, backupCode].filter((value) => value !== undefined);
  if (given.length > 1) {
    throw invalidRequest("factor");
  }
  if (code !== undefined) {
    return /^\d{6}$/.test(code) ? { totpCode: code } : { backupCode: code };
  }
  return { totpCode, backupCode };
}

export function hasFactor(factor: Factor): boolean {
  return factor.totpCode !== undefined || factor.backupCode !== undefined;
}

export function factorName(factor: Factor): "totp" | "backup" | "none" {
  return factor.totpCode !== undefined ? "totp" : factor.backupCode !== undefined ? "backup" : "none";
}

/**
 * Checks the code a wallet with an authenticator needs for a protected
 * change; a wallet without one needs none and must not be sent one.
 */
export function requireFactor(store: Store, wallet: WalletRecord, factor: Factor): void {
  if (wallet.totp === undefined) {
    if (hasFactor(factor)) {
      throw invalidRequest("factor");
    }
    return;
  }
  if (!hasFactor(factor)) {
    throw new ServiceRefusal(403, "MFA_REQUIRED", "authenticator code required");
  }
  if (!store.acceptFactor(wallet, factor)) {
    throw new ServiceRefusal(403, "TOTP_INVALID", "authenticator code is not valid");
  }
}
