// The authenticated requests of the authenticator, display-name and auto-lock
// flows: each sends the session's bearer token, never caches, and checks the
// reply against its schema (a reply that does not fit is a failure).
import type { z } from "zod";

import { apiRequest } from "./api-request";
import { bearerHeader } from "./bearer";
import { parseReply } from "./reply-schema";
import {
  autoLockChallengeReply,
  authorizeNeverReply,
  profileNameChallengeReply,
  profileNameSyncReply,
  signedStatementReply,
  totpManagementReply,
  totpSecretReply,
  totpStatusReply,
  totpVerifyReply,
} from "./schemas/second-factor";

async function send<S extends z.ZodTypeAny>(
  schema: S,
  path: string,
  token: string,
  body: unknown,
  signal?: AbortSignal,
  method: "GET" | "POST" = body === undefined ? "GET" : "POST",
): Promise<z.infer<S>> {
  const reply = await apiRequest<unknown>(path, {
    method,
    headers: { authorization: bearerHeader(token) },
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: "no-store",
    signal,
  });
  return parseReply(schema, reply, path);
}

type FactorBody = { totpCode?: string; backupCode?: string };

export const secondFactorRequests = {
  totpStatus: (token: string, signal?: AbortSignal) =>
    send(totpStatusReply, "/auth/totp/status", token, undefined, signal),
  totpEnroll: (token: string) =>
    send(totpSecretReply, "/auth/totp/enroll", token, undefined, undefined, "POST"),
  totpVerify: (token: string, code: string) =>
    send(totpVerifyReply, "/auth/totp/verify", token, { code, backupCodeFormat: "hex128-v2" }),
  totpRotate: (token: string, currentCode: string) =>
    send(totpSecretReply, "/auth/totp/rotate", token, { currentCode }),
  totpDisable: (token: string, factor: { code: string } | { backupCode: string }) =>
    send(totpManagementReply, "/auth/totp/disable", token, { ...factor, backupCodeFormat: "hex128-v2" }),
  totpRegenerate: (token: string, factor: { code: string } | { backupCode: string }) =>
    send(totpManagementReply, "/auth/totp/backup/regenerate", token, {
      ...factor,
      backupCodeFormat: "hex128-v2",
    }),
  profileNameChallenge: (token: string, nameCommitment: string, signal?: AbortSignal) =>
    send(profileNameChallengeReply, "/auth/profile-name/challenge", token, { nameCommitment }, signal),
  profileNameAuthorize: (
    token: string,
    body: { challengeId: string; proof: string; signature: string; nativeNonce: string } & FactorBody,
    signal?: AbortSignal,
  ) =>
    send(signedStatementReply, "/auth/profile-name/authorize", token, { ...body, synchronize: true }, signal),
  profileNameSynchronize: (
    token: string,
    body: { name: string; salt: string; payload: string; signature: string },
    signal?: AbortSignal,
  ) => send(profileNameSyncReply, "/auth/profile-name/synchronize", token, body, signal),
  autoLockChallenge: (token: string, signal?: AbortSignal) =>
    send(autoLockChallengeReply, "/auth/auto-lock/challenge", token, {}, signal),
  authorizeNever: (
    token: string,
    body: { challengeId: string; proof: string; signature: string } & FactorBody,
    signal?: AbortSignal,
  ) => send(authorizeNeverReply, "/auth/auto-lock/authorize-never", token, body, signal),
  signedPolicy: (token: string, nonce: string, signal?: AbortSignal) =>
    send(signedStatementReply, "/auth/auto-lock/signed-policy", token, { nonce }, signal),
};

export type SecondFactorRequests = typeof secondFactorRequests;
