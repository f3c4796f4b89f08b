import { describe, expect, it } from "vitest";

import {
  backupCodeInput,
  decodeBase32,
  INVALID_SETUP_KEY,
  isBackupCode,
  isBackupCodeSet,
  normaliseSetupKey,
  otpauthAddress,
} from "./authenticator-codes";

const HEX32 = "0123456789ABCDEF0123456789ABCDEF";
const codes = (n: number) => Array.from({ length: n }, (_, i) => HEX32.slice(0, 31) + i.toString(16).toUpperCase());

describe("setup keys", () => {
  it.each([
    ["jbsw y3dp-ehpk 3pxp====", "JBSWY3DPEHPK3PXP"],
    ["GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"],
  ])("normalises %j", (sent, shown) => {
    expect(normaliseSetupKey(sent)).toBe(shown);
  });

  it.each([
    ["15 characters", "JBSWY3DPEHPK3PX"],
    ["the digit 1", "JBSWY3DPEHPK3PX1"],
    ["the digit 8", "JBSWY3DPEHPK3PX8"],
    ["padding inside", "JBSWY3DP=EHPK3PXP"],
    ["129 characters", "A".repeat(129)],
    ["not text", 42],
  ])("refuses %s", (_, sent) => {
    expect(() => normaliseSetupKey(sent)).toThrow(INVALID_SETUP_KEY);
  });

  it("decodes RFC 4648 vectors and refuses leftover bits", () => {
    expect(new TextDecoder().decode(decodeBase32("MZXW6YTBOI"))).toBe("foobar");
    expect(decodeBase32("MZXW6YTBOJ")).toBeUndefined();
    expect(decodeBase32("MZXW6YTBO")).toBeUndefined();
  });

  it("writes the enrolment address, encoding each value", () => {
    expect(otpauthAddress("JBSWY3DPEHPK3PXP")).toBe(
      "otpauth://totp/Ombrevale:customer?secret=JBSWY3DPEHPK3PXP&issuer=Ombrevale&algorithm=SHA1&digits=6&period=30",
    );
    expect(otpauthAddress("K", " A B ", "x@y")).toContain("otpauth://totp/A%20B:x%40y?secret=K&issuer=A%20B");
    expect(() => otpauthAddress("K", " ")).toThrow("Authenticator account and issuer are required.");
  });
});

describe("codes", () => {
  it.each([
    [codes(10), true],
    [codes(9), false],
    [[...codes(9), codes(9)[0]], false],
    [[...codes(9), HEX32.toLowerCase()], false],
    [[...codes(9), "ABCDEF0123"], true],
    [[...codes(9), "ABCDEF012"], false],
  ])("a set of backup codes %#", (set, valid) => {
    expect(isBackupCodeSet(set)).toBe(valid);
  });

  it("filters the backup field as typed and accepts 10 or 32 digits", () => {
    expect(backupCodeInput("ab-cd ef 01g23z45")).toBe("ABCDEF012345");
    expect(backupCodeInput("f".repeat(40))).toHaveLength(32);
    expect([10, 11, 31, 32].map((n) => isBackupCode("a".repeat(n)))).toEqual([true, false, false, true]);
  });
});
