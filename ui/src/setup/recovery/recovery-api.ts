// The wallet service's store of recovery packages, replies checked at the
// boundary. Package ids come from the service: they are encoded before they
// become part of a path.
import { z } from "zod";

import { apiRequest } from "../../api/api-request";
import { bearerHeader } from "../../api/bearer";
import { parseReply } from "../../api/reply-schema";

export const recoveryPackageList = z.array(z.object({ id: z.string(), createdAt: z.string() }));
export type RecoveryPackageEntry = z.infer<typeof recoveryPackageList>[number];

export const recoveryPackageReply = z.object({ ciphertext: z.string() });

const PACKAGES = "/auth/recovery-packages";

function authorised(accessToken: string) {
  return { authorization: bearerHeader(accessToken) };
}

export function packagePath(id: string): string {
  return `${PACKAGES}/${encodeURIComponent(id)}`;
}

export async function listRecoveryPackages(accessToken: string): Promise<RecoveryPackageEntry[]> {
  const reply = await apiRequest<unknown>(PACKAGES, { headers: authorised(accessToken), cache: "no-store" });
  return parseReply(recoveryPackageList, reply, PACKAGES);
}

export async function uploadRecoveryPackage(accessToken: string, ciphertext: string): Promise<void> {
  await apiRequest<unknown>(PACKAGES, {
    method: "POST",
    headers: authorised(accessToken),
    body: JSON.stringify({ version: 1, ciphertext }),
  });
}

export async function fetchRecoveryPackage(accessToken: string, id: string): Promise<string> {
  const reply = await apiRequest<unknown>(packagePath(id), { headers: authorised(accessToken), cache: "no-store" });
  return parseReply(recoveryPackageReply, reply, PACKAGES).ciphertext;
}

export async function deleteRecoveryPackage(accessToken: string, id: string): Promise<void> {
  await apiRequest<unknown>(packagePath(id), { method: "DELETE", headers: authorised(accessToken) });
}
