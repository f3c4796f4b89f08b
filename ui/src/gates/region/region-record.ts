// The wallet service's answer to the region check, and the rules a record
// must keep before the gate trusts it.

export const REGION_DENIAL_CODES = [
  "UK_REGION_BLOCKED",
  "REGION_UNVERIFIED",
  "VPN_PROXY_BLOCKED",
  "VPN_STATUS_UNVERIFIED",
  "VPN_POLICY_UNAVAILABLE",
] as const;

export type RegionDenialCode = (typeof REGION_DENIAL_CODES)[number];

export interface RegionRecord {
  readonly normalAccess: boolean;
  readonly canCreateWallet: boolean;
  readonly recoveryAvailable: true;
  readonly code: RegionDenialCode | null;
}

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

function isDenialCode(value: unknown): value is RegionDenialCode {
  return typeof value === "string" && (REGION_DENIAL_CODES as readonly string[]).includes(value);
}

/**
 * The record in `value`, or a RegionRecordError when any rule is broken: a
 * record that grants access carries no code, a denial names a known code and
 * never allows creating wallets, and recovery stays available either way.
 */
export function parseRegionRecord(value: unknown): RegionRecord {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new RegionRecordError();
  }
  const { normalAccess, canCreateWallet, recoveryAvailable, code } = value as Record<string, unknown>;
  if (typeof normalAccess !== "boolean" || typeof canCreateWallet !== "boolean" || recoveryAvailable !== true) {
    throw new RegionRecordError();
  }
  if (normalAccess ? code !== null : !isDenialCode(code) || canCreateWallet) {
    throw new RegionRecordError();
  }
  return { normalAccess, canCreateWallet, recoveryAvailable, code: code as RegionDenialCode | null };
}
