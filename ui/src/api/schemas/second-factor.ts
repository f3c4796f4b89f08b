// Replies of the authenticator, display-name and auto-lock requests, checked
// where they arrive; members a reply may leave out are optional.
import { z } from "zod";

export const totpStatusReply = z.object({ enabled: z.boolean(), available: z.boolean() });
export type TotpStatusReply = z.infer<typeof totpStatusReply>;

export const totpSecretReply = z.object({ secret: z.string() });
export type TotpSecretReply = z.infer<typeof totpSecretReply>;

export const totpVerifyReply = z.object({ verified: z.boolean(), backupCodes: z.unknown().optional() });
export type TotpVerifyReply = z.infer<typeof totpVerifyReply>;

/** Disable and regenerate: the codes of a regeneration, a key when the service sends one. */
export const totpManagementReply = z.object({
  backupCodes: z.unknown().optional(),
  secret: z.string().optional(),
});
export type TotpManagementReply = z.infer<typeof totpManagementReply>;

export const profileNameChallengeReply = z.object({
  challengeId: z.string(),
  proof: z.string(),
  challengeSignature: z.string(),
  mfaRequired: z.boolean(),
});
export type ProfileNameChallengeReply = z.infer<typeof profileNameChallengeReply>;

export const signedStatementReply = z.object({ payload: z.string(), signature: z.string() });
export type SignedStatementReply = z.infer<typeof signedStatementReply>;

export const profileNameSyncReply = z.object({
  synchronized: z.unknown().optional(),
  revision: z.unknown().optional(),
});
export type ProfileNameSyncReply = z.infer<typeof profileNameSyncReply>;

export const autoLockChallengeReply = z.object({
  challengeId: z.string(),
  proof: z.string(),
  mfaRequired: z.boolean(),
});
export type AutoLockChallengeReply = z.infer<typeof autoLockChallengeReply>;

export const authorizeNeverReply = z.object({ autoLock: z.unknown().optional() });
export type AuthorizeNeverReply = z.infer<typeof authorizeNeverReply>;
