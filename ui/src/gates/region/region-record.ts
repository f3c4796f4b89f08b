// The wallet service's answer to the region check, and the rules a record
// must keep before the gate trusts it.
import { z } from "zod";

import { parseReply } from "../../api/reply-schema";

export const REGION_DENIAL_CODES = [
  "UK_REGION_BLOCKED",
  "REGION_UNVERIFIED",
  "VPN_PROXY_BLOCKED",
  "VPN_STATUS_UNVERIFIED",
  "VPN_POLICY_UNAVAILABLE",
] as const;

export type RegionDenialCode = (typeof REGION_DENIAL_CODES)[number];

/**
 * Reply of GET "/region/access". A record that grants access carries no code;
 * a denial names a known code and never allows creating wallets; recovery
 * stays available either way.
 */
export const regionRecord = z
  .object({
    normalAccess: z.boolean(),
    canCreateWallet: z.boolean(),
    recoveryAvailable: z.literal(true),
    code: z.enum(REGION_DENIAL_CODES).nullable(),
  })
  .refine((record) =>
    record.normalAccess ? record.code === null : record.code !== null && !record.canCreateWallet,
  );
export type RegionRecord = Readonly<z.infer<typeof regionRecord>>;

/** What the gate shows whenever a check fails or its answer cannot be trusted yet. */
export const DENIAL_RECORD: RegionRecord = Object.freeze({
  normalAccess: false,
  canCreateWallet: false,
  recoveryAvailable: true,
  code: "REGION_UNVERIFIED",
});

export const REGION_RECORD_INVALID = "Region verification is unavailable.";

export class RegionRecordError extends Error {
  override readonly name = "RegionRecordError";
  constructor() {
    super(REGION_RECORD_INVALID);
  }
}

/** The record in `value`, or a RegionRecordError when any rule is broken. */
export function parseRegionRecord(value: unknown): RegionRecord {
  return parseReply(regionRecord, value, "/region/access", () => new RegionRecordError());
}
