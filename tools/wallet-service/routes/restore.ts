import { createHash } from "node:crypto";

import type { Clock } from "../clock";
import type { ServerKey } from "../dev-keys";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { isPublicKeyText, verifyBytesSignature, verifyTextSignature } from "../signatures";
import type { Store } from "../store";

const REQUEST_TAG = "OMBREVALE-WALLET-RESTORE-REQUEST-v1";
const COMPLETE_TAG = "OMBREVALE-WALLET-RESTORE-COMPLETE-v1";
const GRANT_PURPOSE = "OMBREVALE-WALLET-RESTORE-GRANT-v1";
/** A restored wallet's first session is short, whatever the service's usual lifetime. */
export const RESTORE_SESSION_SECONDS = 900;

/** What the desktop's restore request names: the wallet's keys and the request's expiry. */
export interface RestoreRequest {
  readonly attemptId: string;
  readonly identityPublicKey: string;
  readonly transactionPublicKey: string;
  readonly devicePublicKey: string;
  readonly ombrevaleAddress: string;
  readonly expiresAtUnixMs: number;
}

/** The grant the service signs with key B; the desktop commits the restore only under it. */
export interface RestoreGrant {
  readonly purpose: string;
  readonly requestHash: string;
  readonly issuedAtUnixMs: number;
  readonly expiresAtUnixMs: number;
  readonly mfaRequired: boolean;
  readonly factor: "none" | "totp" | "backup";
}

export function sha256Hex(text: string): string {
  return createHash("sha256").update(text, "utf8").digest("hex");
}

/** The text the restored wallet's device key signs to complete the restore. */
export function restoreCompletionText(request: string, payloadBase64: string, signatureBase64: string): string {
  return [COMPLETE_TAG, sha256Hex(request), payloadBase64, signatureBase64].join("\n");
}

export function parseRestoreRequest(text: string): RestoreRequest | undefined {
  if (!text.startsWith(`${REQUEST_TAG}\n`)) {
    return undefined;
  }
  let fields: unknown;
  try {
    fields = JSON.parse(text.slice(REQUEST_TAG.length + 1));
  } catch {
    return undefined;
  }
  if (!Array.isArray(fields) || fields.length !== 6) {
    return undefined;
  }
  const [attemptId, identityPublicKey, transactionPublicKey, devicePublicKey, ombrevaleAddress, expiresAtUnixMs] =
    fields as unknown[];
  if (
    typeof attemptId !== "string" ||
    !/^[0-9a-f]{64}$/.test(attemptId) ||
    typeof identityPublicKey !== "string" ||
    !isPublicKeyText(identityPublicKey) ||
    typeof transactionPublicKey !== "string" ||
    !isPublicKeyText(transactionPublicKey) ||
    typeof devicePublicKey !== "string" ||
    !isPublicKeyText(devicePublicKey) ||
    typeof ombrevaleAddress !== "string" ||
    typeof expiresAtUnixMs !== "number" ||
    !Number.isSafeInteger(expiresAtUnixMs)
  ) {
    return undefined;
  }
  return { attemptId, identityPublicKey, transactionPublicKey, devicePublicKey, ombrevaleAddress, expiresAtUnixMs };
}

function strictBase64(text: string): Buffer | undefined {
  if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) {
    return undefined;
  }
  const bytes = Buffer.from(text, "base64");
  return bytes.toString("base64") === text ? bytes : undefined;
}

function parseGrant(bytes: Buffer): RestoreGrant | undefined {
  let value: unknown;
  try {
    value = JSON.parse(bytes.toString("utf8"));
  } catch {
    return undefined;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return undefined;
  }
  const grant = value as Record<string, unknown>;
  const { purpose, requestHash, issuedAtUnixMs, expiresAtUnixMs, mfaRequired, factor } = grant;
  if (
    Object.keys(grant).length !== 6 ||
    typeof purpose !== "string" ||
    typeof requestHash !== "string" ||
    !Number.isSafeInteger(issuedAtUnixMs) ||
    !Number.isSafeInteger(expiresAtUnixMs) ||
    typeof mfaRequired !== "boolean" ||
    (factor !== "none" && factor !== "totp" && factor !== "backup")
  ) {
    return undefined;
  }
  return {
    purpose,
    requestHash,
    issuedAtUnixMs: issuedAtUnixMs as number,
    expiresAtUnixMs: expiresAtUnixMs as number,
    mfaRequired,
    factor,
  };
}

function grantRefusal(): ServiceRefusal {
  return new ServiceRefusal(401, "RESTORE_GRANT_INVALID", "restore grant is not valid");
}

/**
 * The completion of a restore: the restored wallet's device proves, with the
 * key named in the request the service granted, that it holds the wallet, and
 * receives a session that needs no further factor (the grant already asked
 * for one when the wallet has it).
 */
export function restoreRoutes(store: Store, sessions: Sessions, clock: Clock, grantKey: ServerKey): RouteDefinition[] {
  const grantKeyText = Buffer.from(grantKey.publicHex, "hex").toString("base64");
  return [
    {
      method: "POST",
      pattern: "/auth/wallet-restore/complete",
      handler: ({ body }) => {
        const b = body();
        const requestText = b.text("request", 4096);
        const payloadBase64 = b.text("payloadBase64", 4096);
        const signatureBase64 = b.text("signatureBase64", 128);
        const deviceProof = b.text("deviceProof", 200);
        const request = parseRestoreRequest(requestText);
        if (request === undefined) {
          throw invalidRequest("request");
        }
        // The grant lives a minute, long enough for the desktop's commit; the
        // completion that follows may come until the request itself lapses.
        if (clock.now() >= request.expiresAtUnixMs) {
          throw new ServiceRefusal(401, "RESTORE_EXPIRED", "restore request has expired");
        }

        const payload = strictBase64(payloadBase64);
        if (payload === undefined || !verifyBytesSignature(grantKeyText, payload, signatureBase64)) {
          throw grantRefusal();
        }
        const grant = parseGrant(payload);
        const requestHash = sha256Hex(requestText);
        if (
          grant === undefined ||
          grant.purpose !== GRANT_PURPOSE ||
          grant.requestHash !== requestHash ||
          grant.expiresAtUnixMs > request.expiresAtUnixMs ||
          grant.mfaRequired !== (grant.factor !== "none")
        ) {
          throw grantRefusal();
        }
        const proofText = restoreCompletionText(requestText, payloadBase64, signatureBase64);
        if (!verifyTextSignature(request.devicePublicKey, proofText, deviceProof)) {
          throw new ServiceRefusal(401, "SIGNATURE_INVALID", "device proof is not valid");
        }

        const wallet = store.walletByIdentity(request.identityPublicKey);
        if (wallet === undefined) {
          throw new ServiceRefusal(404, "WALLET_NOT_FOUND", "wallet not found");
        }
        const known = store.deviceByKey(request.devicePublicKey);
        if (known !== undefined && known.walletId !== wallet.id) {
          throw new ServiceRefusal(409, "DEVICE_KEY_IN_USE", "device key already registered");
        }
        if (!store.completeRestore(requestHash)) {
          throw new ServiceRefusal(409, "RESTORE_ALREADY_COMPLETED", "restore already completed");
        }
        const device = known ?? store.addDevice(wallet.id, request.devicePublicKey);
        const session = sessions.issue(wallet.id, device.id, true, RESTORE_SESSION_SECONDS);
        return jsonResponse(200, {
          walletId: wallet.id,
          deviceId: device.id,
          accessToken: session.token,
          mfaComplete: true,
          expiresInSeconds: RESTORE_SESSION_SECONDS,
        });
      },
    },
  ];
}
