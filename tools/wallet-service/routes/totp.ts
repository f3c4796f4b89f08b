import type { Clock } from "../clock";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Session, Sessions } from "../sessions";
import type { Store, WalletRecord } from "../store";
import { matchingTotpStep, newBackupCodes, newTotpSecret } from "../totp";
import { factorOf, hasFactor, requireFactor } from "./second-factor";

/**
 * Keys handed out but not yet confirmed by a code: a new enrolment's, and a
 * rotation's, which leaves the old key in force until its first code arrives.
 */
export class PendingTotpKeys {
  readonly #enrolments = new Map<string, string>();
  readonly #rotations = new Map<string, string>();

  enrolment(walletId: string): string | undefined {
    return this.#enrolments.get(walletId);
  }

  rotation(walletId: string): string | undefined {
    return this.#rotations.get(walletId);
  }

  startEnrolment(walletId: string): string {
    const secret = newTotpSecret();
    this.#enrolments.set(walletId, secret);
    return secret;
  }

  startRotation(walletId: string): string {
    const secret = newTotpSecret();
    this.#rotations.set(walletId, secret);
    return secret;
  }

  forget(walletId: string): void {
    this.#enrolments.delete(walletId);
    this.#rotations.delete(walletId);
  }
}

function invalidCode(): ServiceRefusal {
  return new ServiceRefusal(403, "TOTP_INVALID", "authenticator code is not valid");
}

/** A new key confirmed by its first code: it becomes the wallet's, with a fresh set of backup codes. */
function confirmKey(wallet: WalletRecord, secret: string, code: string, now: number): string[] {
  const step = matchingTotpStep(secret, code, now);
  if (step === undefined) {
    throw invalidCode();
  }
  const backupCodes = newBackupCodes();
  wallet.totp = { secret, backupCodes: new Set(backupCodes), lastStep: step };
  return backupCodes;
}

function upgrade(session: Session): void {
  // The same token now carries the second factor.
  session.mfaComplete = true;
}

/** The authenticator (its status is a session route): enrolment, verification, rotation, disabling and backup codes. */
export function totpRoutes(store: Store, sessions: Sessions, clock: Clock, pending = new PendingTotpKeys()): RouteDefinition[] {
  const fullWallet = (request: Parameters<Sessions["require"]>[0]) => sessions.require(request, "factor-required");
  return [
    {
      method: "POST",
      pattern: "/auth/totp/enroll",
      handler: ({ request }) => {
        const { wallet } = fullWallet(request);
        if (wallet.totp !== undefined) {
          throw new ServiceRefusal(409, "TOTP_ALREADY_ENABLED", "authenticator already enabled");
        }
        return jsonResponse(200, { secret: pending.startEnrolment(wallet.id) });
      },
    },
    {
      method: "POST",
      pattern: "/auth/totp/verify",
      handler: ({ request, body }) => {
        const { session, wallet } = sessions.require(request, "factor-optional");
        const factor = factorOf(body());
        if (!hasFactor(factor)) {
          throw invalidRequest("code");
        }
        const now = clock.now();
        const enrolment = pending.enrolment(wallet.id);
        if (session.mfaComplete && wallet.totp === undefined && enrolment !== undefined) {
          const backupCodes = confirmKey(wallet, enrolment, factor.totpCode ?? "", now);
          pending.forget(wallet.id);
          return jsonResponse(200, { verified: true, backupCodes });
        }
        const rotation = pending.rotation(wallet.id);
        if (session.mfaComplete && wallet.totp !== undefined && rotation !== undefined && factor.totpCode !== undefined) {
          const backupCodes = confirmKey(wallet, rotation, factor.totpCode, now);
          pending.forget(wallet.id);
          return jsonResponse(200, { verified: true, backupCodes });
        }
        if (wallet.totp === undefined || !store.acceptFactor(wallet, factor)) {
          throw invalidCode();
        }
        upgrade(session);
        return jsonResponse(200, { verified: true });
      },
    },
    {
      method: "POST",
      pattern: "/auth/totp/rotate",
      handler: ({ request, body }) => {
        const { wallet } = fullWallet(request);
        const currentCode = body().text("currentCode", 16);
        if (wallet.totp === undefined) {
          throw new ServiceRefusal(409, "TOTP_NOT_ENABLED", "authenticator not enabled");
        }
        requireFactor(store, wallet, { totpCode: currentCode });
        return jsonResponse(200, { secret: pending.startRotation(wallet.id) });
      },
    },
    {
      method: "POST",
      pattern: "/auth/totp/disable",
      handler: ({ request, body }) => {
        const { wallet } = fullWallet(request);
        if (wallet.totp === undefined) {
          throw new ServiceRefusal(409, "TOTP_NOT_ENABLED", "authenticator not enabled");
        }
        requireFactor(store, wallet, factorOf(body()));
        wallet.totp = undefined;
        pending.forget(wallet.id);
        return jsonResponse(200, { disabled: true });
      },
    },
    {
      method: "POST",
      pattern: "/auth/totp/backup/regenerate",
      handler: ({ request, body }) => {
        const { wallet } = fullWallet(request);
        if (wallet.totp === undefined) {
          throw new ServiceRefusal(409, "TOTP_NOT_ENABLED", "authenticator not enabled");
        }
        requireFactor(store, wallet, factorOf(body()));
        const backupCodes = newBackupCodes();
        wallet.totp.backupCodes = new Set(backupCodes);
        return jsonResponse(200, { backupCodes });
      },
    },
  ];
}
