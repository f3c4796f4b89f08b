// The Send screen keeps its form while the same wallet's renewed sign-in is
// confirmed: the form once reset itself to a private transfer with an empty
// recipient in the middle of an edit because the screen's identity flipped
// to the restricted mode and back during such a renewal.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AccessGate } from "../gates/access/AccessGate";
import { useAccess } from "../gates/access/access-context";
import type { RegionRecord } from "../gates/region/region-record";
import type { FakeGateSession } from "../testing/fake-gate-session";
import { createFakeGateSession, desktopSession } from "../testing/fake-gate-session";
import { sendScreenIdentity } from "./screen-identity";

const OPEN: RegionRecord = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };

let session: FakeGateSession;
let checkRegion: ReturnType<typeof vi.fn<(token: string | undefined) => Promise<RegionRecord>>>;
let seen: string[];

function IdentityProbe() {
  const { identity } = sendScreenIdentity("server-1", useAccess(), true, "");
  if (seen.at(-1) !== identity) {
    seen.push(identity);
  }
  return null;
}

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  session = createFakeGateSession();
  checkRegion = vi.fn(() => Promise.resolve(OPEN));
  seen = [];
});

function renderGate(): void {
  render(
    <AccessGate desktop deps={{ session, checkRegion, storage: null, readPublicInfo: vi.fn(), windowEvents: null }}>
      <IdentityProbe />
    </AccessGate>,
  );
}

afterEach(() => {
  vi.useRealTimers();
});

async function settle(): Promise<void> {
  await act(() => vi.advanceTimersByTimeAsync(0));
}

describe("the Send screen's identity", () => {
  it("stays the same through a renewal of the same wallet's sign-in, answered or still running", async () => {
    renderGate();
    act(() => session.publish(desktopSession()));
    await settle();
    const settled = seen.at(-1);
    expect(settled).toMatch(/:false:/);
    let answer!: (record: RegionRecord) => void;
    checkRegion.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    act(() => session.publish(desktopSession()));
    await settle();
    expect(seen.at(-1)).toBe(settled);
    answer(OPEN);
    await settle();
    expect(seen.at(-1)).toBe(settled);
  });

  it.each([
    ["normal access", { normalAccess: true, renewing: false }, false],
    ["a renewal being confirmed", { normalAccess: false, renewing: true }, false],
    ["no normal access", { normalAccess: false, renewing: false }, true],
  ])("is in the restricted mode only without normal access: %s", (_name, access, restricted) => {
    expect(sendScreenIdentity("w", { ...access, permissionKey: 3 }, true, "?kind=x")).toEqual({
      identity: `w:${String(restricted)}:3:?kind=x`,
      recoveryOnly: restricted,
    });
    // Outside the desktop program nothing is restricted by access.
    expect(sendScreenIdentity(null, { ...access, permissionKey: 0 }, false, "").recoveryOnly).toBe(false);
  });
});
