import { describe, expect, it } from "vitest";

import { parseRegionRecord, REGION_RECORD_INVALID } from "./region-record";

const open = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };
const denied = { normalAccess: false, canCreateWallet: false, recoveryAvailable: true, code: "UK_REGION_BLOCKED" };

describe("region records", () => {
  it.each<[string, unknown, boolean]>([
    ["normal access without a code", open, true],
    ["normal access that does not allow creating wallets", { ...open, canCreateWallet: false }, true],
    ["a denial with a known code", denied, true],
    ...["REGION_UNVERIFIED", "VPN_PROXY_BLOCKED", "VPN_STATUS_UNVERIFIED", "VPN_POLICY_UNAVAILABLE"].map(
      (code): [string, unknown, boolean] => [`a denial with ${code}`, { ...denied, code }, true],
    ),
    ["normal access with a code", { ...open, code: "UK_REGION_BLOCKED" }, false],
    ["normal access with the code left out", { normalAccess: true, canCreateWallet: true, recoveryAvailable: true }, false],
    ["a denial that allows creating wallets", { ...denied, canCreateWallet: true }, false],
    ["a denial without a code", { ...denied, code: null }, false],
    ["a denial with an unknown code", { ...denied, code: "REGION_UNAVAILABLE" }, false],
    ["a denial with a code in lower case", { ...denied, code: "uk_region_blocked" }, false],
    ["recovery unavailable", { ...open, recoveryAvailable: false }, false],
    ["recovery left out", { normalAccess: true, canCreateWallet: true, code: null }, false],
    ["normalAccess as text", { ...open, normalAccess: "true" }, false],
    ["canCreateWallet as a number", { ...open, canCreateWallet: 1 }, false],
    ["a list", [open], false],
    ["null", null, false],
    ["text", "normalAccess", false],
  ])("%s: accepted %s", (_case, value, accepted) => {
    if (accepted) {
      expect(parseRegionRecord(value)).toEqual(value);
    } else {
      expect(() => parseRegionRecord(value)).toThrow(REGION_RECORD_INVALID);
    }
  });

  it("keeps only the record's own members", () => {
    expect(parseRegionRecord({ ...open, grant: "everything" })).toEqual(open);
  });
});
