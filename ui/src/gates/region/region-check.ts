import { apiRequest } from "../../api/api-request";
import { bearerHeader } from "../../api/bearer";
import { withTimeLimit } from "../../shared/time-limit";
import type { TimeoutTimers } from "../../shared/timers";
import { pageTimers } from "../../shared/timers";
import type { RegionRecord } from "./region-record";
import { parseRegionRecord } from "./region-record";

export const REGION_CHECK_TIMEOUT_MS = 10_000;

export type RegionCheck = (accessToken: string | undefined) => Promise<RegionRecord>;

/**
 * Asks the wallet service about this region and connection, for the signed-in
 * wallet when a token is given. Never cached; given up after 10 s. A late,
 * failed or malformed answer rejects: the caller shows the denial.
 */
export async function checkRegionAccess(
  accessToken: string | undefined,
  timers: TimeoutTimers = pageTimers,
): Promise<RegionRecord> {
  const reply = await withTimeLimit({ ms: REGION_CHECK_TIMEOUT_MS, timers }, (signal) =>
    apiRequest("/region/access", {
      cache: "no-store",
      headers: accessToken ? { authorization: bearerHeader(accessToken) } : {},
      signal,
    }),
  );
  return parseRegionRecord(reply);
}
