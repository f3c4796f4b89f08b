import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import { verifyTextSignature } from "../signatures";
import type { Store, WalletRecord } from "../store";
import { parseRestoreRequest, type RestoreGrant, sha256Hex } from "./restore";

const GRANT_PURPOSE = "OMBREVALE-WALLET-RESTORE-GRANT-v1";
/** A grant lives a minute: long enough for the desktop's commit. */
export const GRANT_LIFETIME_MS = 60_000;
/** Wrong codes in a row before the wallet's restore is locked for a while. */
export const RESTORE_FACTOR_ATTEMPTS = 5;
export const RESTORE_LOCK_MS = 5 * 60_000;

/** Wrong restore codes per wallet, and until when the wallet is locked. */
class FactorLockout {
  readonly #failures = new Map<string, number>();
  readonly #lockedUntil = new Map<string, number>();

  constructor(private readonly clock: Clock) {}

  locked(walletId: string): boolean {
    return this.clock.now() < (this.#lockedUntil.get(walletId) ?? 0);
  }

  /** Counts a wrong code; true when it locks the wallet. */
  fail(walletId: string): boolean {
    const failures = (this.#failures.get(walletId) ?? 0) + 1;
    if (failures >= RESTORE_FACTOR_ATTEMPTS) {
      this.#failures.delete(walletId);
      this.#lockedUntil.set(walletId, this.clock.now() + RESTORE_LOCK_MS);
      return true;
    }
    this.#failures.set(walletId, failures);
    return false;
  }

  succeed(walletId: string): void {
    this.#failures.delete(walletId);
  }
}

/**
 * Restore authorisation: the desktop sends the restore request its core
 * prepared and the identity key's proof over it; a wallet with an
 * authenticator must add a code. The answer is a status, and with
 * "APPROVED" a grant signed with server key B that the core checks before
 * it stores the wallet.
 */
export function restoreAuthorizeRoutes(store: Store, clock: Clock, grantKey: ServerKey): RouteDefinition[] {
  const lockout = new FactorLockout(clock);

  const grant = (requestText: string, requestExpiry: number, factor: RestoreGrant["factor"]) => {
    const now = clock.now();
    const payload: RestoreGrant = {
      purpose: GRANT_PURPOSE,
      requestHash: sha256Hex(requestText),
      issuedAtUnixMs: now,
      expiresAtUnixMs: Math.min(now + GRANT_LIFETIME_MS, requestExpiry),
      mfaRequired: factor !== "none",
      factor,
    };
    const bytes = Buffer.from(JSON.stringify(payload), "utf8");
    return { status: "APPROVED", payloadBase64: bytes.toString("base64"), signatureBase64: grantKey.sign(bytes) };
  };

  const checkFactor = (wallet: WalletRecord, totpCode: string | undefined, backupCode: string | undefined) => {
    if (lockout.locked(wallet.id)) {
      return { status: "MFA_LOCKED" } as const;
    }
    if (totpCode === undefined && backupCode === undefined) {
      return { status: "MFA_REQUIRED" } as const;
    }
    if (!store.acceptFactor(wallet, { totpCode, backupCode })) {
      return { status: lockout.fail(wallet.id) ? "MFA_LOCKED" : "MFA_REJECTED" } as const;
    }
    lockout.succeed(wallet.id);
    return undefined;
  };

  return [
    {
      method: "POST",
      pattern: "/auth/wallet-restore/authorize",
      handler: ({ body }) => {
        const b = body();
        const requestText = b.text("request", 4096);
        const proof = b.text("proof", 128);
        const totpCode = b.optionalText("totpCode", 16);
        const backupCode = b.optionalText("backupCode", 64);
        if (totpCode !== undefined && backupCode !== undefined) {
          throw invalidRequest("backupCode");
        }
        const request = parseRestoreRequest(requestText);
        if (request === undefined) {
          throw invalidRequest("request");
        }
        if (!verifyTextSignature(request.identityPublicKey, requestText, proof)) {
          throw new ServiceRefusal(401, "SIGNATURE_INVALID", "restore proof is not valid");
        }
        if (clock.now() >= request.expiresAtUnixMs) {
          throw new ServiceRefusal(401, "RESTORE_EXPIRED", "restore request has expired");
        }
        const wallet = store.walletByIdentity(request.identityPublicKey);
        if (wallet === undefined) {
          throw new ServiceRefusal(404, "WALLET_NOT_FOUND", "wallet not found");
        }
        if (wallet.totp === undefined) {
          return jsonResponse(200, grant(requestText, request.expiresAtUnixMs, "none"));
        }
        const refused = checkFactor(wallet, totpCode, backupCode);
        if (refused !== undefined) {
          return jsonResponse(200, refused);
        }
        return jsonResponse(200, grant(requestText, request.expiresAtUnixMs, totpCode !== undefined ? "totp" : "backup"));
      },
    },
  ];
}
