import type { ApiRequestOptions } from "../api/api-request";
import { bearerHeader } from "../api/bearer";
import { SESSION_MESSAGES } from "./errors";
import { withTimeLimit } from "../shared/time-limit";
import type { TimeoutTimers } from "../shared/timers";

export const ACCESS_STATUSES = ["ACTIVE", "SECURITY_HOLD", "FROZEN", "UNAVAILABLE"] as const;
export type AccessStatus = (typeof ACCESS_STATUSES)[number];

const ACCESS_STATUS_TIMEOUT_MS = 8_000;
const STATUSES: ReadonlySet<string> = new Set(ACCESS_STATUSES);

export type RequestFunction = <T>(path: string, options: ApiRequestOptions) => Promise<T>;

/** The access status the service gives the session's wallet, checked to be about that wallet. */
export async function readAccessStatus(
  request: RequestFunction,
  timers: TimeoutTimers,
  accessToken: string,
  walletId: string,
): Promise<AccessStatus> {
  const reply = await withTimeLimit({ ms: ACCESS_STATUS_TIMEOUT_MS, timers }, (signal) =>
    request<unknown>("/auth/wallet-access-status", {
      headers: { authorization: bearerHeader(accessToken) },
      cache: "no-store",
      signal,
    }),
  );
  const record = typeof reply === "object" && reply !== null ? (reply as Record<string, unknown>) : {};
  const status = record.status;
  if (record.walletId !== walletId || typeof status !== "string" || !STATUSES.has(status)) {
    throw new Error(SESSION_MESSAGES.invalidAccessStatus);
  }
  return status as AccessStatus;
}
