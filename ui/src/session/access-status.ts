import type { ApiRequestOptions } from "../api/api-request";
import type { z } from "zod";

import { bearerHeader } from "../api/bearer";
import { parseReply } from "../api/reply-schema";
import { SESSION_MESSAGES } from "./errors";
import { withTimeLimit } from "../shared/time-limit";
import type { TimeoutTimers } from "../shared/timers";
import { accessStatusReply } from "./api/replies";

export { ACCESS_STATUSES } from "./api/replies";
export type AccessStatus = z.infer<typeof accessStatusReply>["status"];

const ACCESS_STATUS_TIMEOUT_MS = 8_000;
const ACCESS_STATUS_PATH = "/auth/wallet-access-status";

export type RequestFunction = <T>(path: string, options: ApiRequestOptions) => Promise<T>;

/** The access status the service gives the session's wallet, checked to be about that wallet. */
export async function readAccessStatus(
  request: RequestFunction,
  timers: TimeoutTimers,
  accessToken: string,
  walletId: string,
): Promise<AccessStatus> {
  const reply = await withTimeLimit({ ms: ACCESS_STATUS_TIMEOUT_MS, timers }, (signal) =>
    request<unknown>(ACCESS_STATUS_PATH, {
      headers: { authorization: bearerHeader(accessToken) },
      cache: "no-store",
      signal,
    }),
  );
  const invalid = () => new Error(SESSION_MESSAGES.invalidAccessStatus);
  const record = parseReply(accessStatusReply, reply, ACCESS_STATUS_PATH, invalid);
  if (record.walletId !== walletId) {
    throw invalid();
  }
  return record.status;
}
