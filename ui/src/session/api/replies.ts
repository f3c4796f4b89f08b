// The replies of the wallet service's sign-in operations, one schema each.
// The sign-in parses every reply against its schema (`parseReply`); a reply
// that does not fit fails as a service failure that names the address.
import { z } from "zod";


export const ACCESS_STATUSES = ["ACTIVE", "SECURITY_HOLD", "FROZEN", "UNAVAILABLE"] as const;
const nonEmpty = z.string().min(1);

/** POST "/auth/register". */
export const registerReply = z.object({ walletId: nonEmpty, deviceId: nonEmpty });

/** The payload of a 409 to POST "/auth/register": the wallet is known, this device is enrolled instead. */
export const registerConflict = z.object({ walletId: z.string() });

/** POST "/auth/device/recovery-enroll". */
export const recoveryEnrollReply = z.object({ deviceId: nonEmpty });

/** POST "/auth/challenge". */
export const challengeReply = z.object({ challengeId: nonEmpty, challenge: nonEmpty });

/**
 * POST "/auth/authenticate". Only the token is required here: the expiry and
 * the second-factor state are judged once the token is held, so that a bad
 * value revokes it and fails with its own text.
 */
export const authenticateReply = z.object({
  accessToken: nonEmpty,
  expiresInSeconds: z.unknown(),
  /** An older service leaves it out; its authenticator status then says. */
  mfaComplete: z.unknown().optional(),
});

/** GET "/auth/totp/status". */
export const totpStatusReply = z.object({ enabled: z.boolean(), available: z.boolean().optional() });

/** GET "/auth/wallet-access-status". */
export const accessStatusReply = z.object({ walletId: z.string(), status: z.enum(ACCESS_STATUSES) });

/** POST "/audit/events"; `acceptedCount` counts as 0 when absent. */
export const auditUploadReply = z.object({
  accepted: z.boolean(),
  acceptedCount: z.number().optional(),
});

/** The token of a POST "/auth/wallet-restore/complete" reply, read first so a bad reply can revoke it. */
export const restoreTokenReply = z.object({ accessToken: nonEmpty });

/** POST "/auth/wallet-restore/complete": a fully signed-in session of exactly 900 s. */
export const restoreCompleteReply = z.object({
  walletId: nonEmpty,
  deviceId: nonEmpty,
  accessToken: nonEmpty,
  mfaComplete: z.literal(true),
  expiresInSeconds: z.literal(900),
});
