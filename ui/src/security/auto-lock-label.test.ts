import { describe, expect, it } from "vitest";

import type { SecurityStatus } from "../native/native-wallet";
import { verifiedAutoLock } from "./auto-lock-label";

const status = (state: string, policy: string): SecurityStatus =>
  ({ state, auto_lock_policy: policy, native_boundary: true }) as unknown as SecurityStatus;

describe("the automatic lock the Security page reports", () => {
  it.each([
    ["an unlocked wallet locking after 15 minutes", status("UNLOCKED", "15m"), "autoLock15m"],
    ["an unlocked wallet locking after an hour", status("UNLOCKED", "1h"), "autoLock1h"],
    ["an unlocked wallet that never locks by itself", status("UNLOCKED", "never"), "autoLockNever"],
    ["a locked core", status("LOCKED", "15m"), null],
    ["a security hold", status("SECURITY_HOLD", "30m"), null],
    ["a policy this interface does not know", status("UNLOCKED", "5m"), null],
    ["a policy named like an object member", status("UNLOCKED", "toString"), null],
    ["no answer yet", null, null],
  ] as const)("%s", (_case, read, label) => {
    expect(verifiedAutoLock(read)).toBe(label);
  });
});
