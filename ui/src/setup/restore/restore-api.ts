// The wallet service's restore authorisation, with its reply checked at the
// boundary.
import { z } from "zod";

import { apiRequest } from "../../api/api-request";
import { parseReply } from "../../api/reply-schema";

export const restoreAuthorizationReply = z.object({
  status: z.string(),
  payloadBase64: z.string().optional(),
  signatureBase64: z.string().optional(),
});
export type RestoreAuthorizationReply = z.infer<typeof restoreAuthorizationReply>;

export type RestoreFactor = { readonly totpCode: string } | { readonly backupCode: string };

export const NOT_AUTHORISED = "Restoration was not authorised.";

/** Asks the service to authorise a prepared restore, with a second factor when given. */
export async function authorizeRestore(
  request: string,
  proof: string,
  factor?: RestoreFactor,
): Promise<RestoreAuthorizationReply> {
  const reply = await apiRequest<unknown>("/auth/wallet-restore/authorize", {
    method: "POST",
    cache: "no-store",
    body: JSON.stringify({ request, proof, ...factor }),
  });
  return parseReply(restoreAuthorizationReply, reply, "/auth/wallet-restore/authorize", () => new Error(NOT_AUTHORISED));
}
