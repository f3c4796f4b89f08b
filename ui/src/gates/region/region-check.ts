import { apiRequest } from "../../api/api-request";
import { bearerHeader } from "../../api/bearer";
import type { GateTimers } from "../timers";
import { globalTimers } from "../timers";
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
  timers: GateTimers = globalTimers,
): Promise<RegionRecord> {
  const controller = new AbortController();
  const timer = timers.setTimeout(
    () => controller.abort(new DOMException("The region check timed out", "TimeoutError")),
    REGION_CHECK_TIMEOUT_MS,
  );
  try {
    const reply = await apiRequest("/region/access", {
      cache: "no-store",
      headers: accessToken ? { authorization: bearerHeader(accessToken) } : {},
      signal: controller.signal,
    });
    return parseRegionRecord(reply);
  } finally {
    timers.clearTimeout(timer);
  }
}
