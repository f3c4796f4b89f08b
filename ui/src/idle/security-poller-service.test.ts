// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../shared/timers";

import type { PublicWalletInfo, SecurityStatus } from "../native/native-wallet";
import type { DesktopSession } from "../session/service-session";
import { createFakeActivityTarget, fakeVisibility } from "../testing/fake-activity";
import type { ActivityTarget } from "./user-activity";
import type { SecurityPollerDeps } from "./security-poller-service";
import { SecurityPollerService } from "./security-poller-service";

const session = { walletId: "wallet-1", accessToken: "token-1" } as DesktopSession;

function status(state: SecurityStatus["state"]): SecurityStatus {
  return {
    state,
    native_boundary: true,
    vault_protection: "argon2id",
    os_secure_storage: "unavailable",
    auto_lock_seconds: 900,
    auto_lock_policy: "15m",
  };
}

const pollers: SecurityPollerService[] = [];

function setUp(options: { target?: ActivityTarget; desktop?: boolean } = {}) {
  const fakeTarget = createFakeActivityTarget();
  const document = fakeVisibility();
  // One log for the steps whose order matters.
  const log: string[] = [];
  const auditQueue: { type: string; walletId: string }[] = [];
  const state = { identity: "wallet-1" as string | null };
  const native = {
    status: vi.fn(() => Promise.resolve(status("UNLOCKED"))),
    activityHeartbeat: vi.fn(() => Promise.resolve(null)),
    // A locked core has no active wallet to describe unless a watch-only one is active.
    publicInfo: vi.fn((): Promise<PublicWalletInfo> => Promise.reject(new Error("wallet is locked"))),
  };
  const sessions = {
    getDesktopSession: vi.fn(() => Promise.resolve(session)),
    getWalletSessionIdentitySnapshot: () => state.identity,
    resetDesktopSession: vi.fn(() => {
      log.push("reset");
    }),
    recordAuditEvent: vi.fn((type: string, walletId: string) => {
      log.push(`record ${type}`);
      auditQueue.push({ type, walletId });
    }),
    uploadAuditEvents: vi.fn(() => Promise.resolve()),
  };
  const navigate = vi.fn((path: string) => {
    log.push(`navigate ${path}`);
  });
  const deps: SecurityPollerDeps = {
    target: options.target ?? fakeTarget,
    document,
    wallNow: () => Date.now(),
    timers: pageTimers,
    native,
    session: sessions,
    inDesktopShell: () => options.desktop ?? true,
    navigate,
  };
  const poller = new SecurityPollerService(deps);
  pollers.push(poller);
  poller.start();
  return { poller, target: fakeTarget, document, log, auditQueue, state, native, sessions, navigate };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  for (const poller of pollers.splice(0)) {
    poller.dispose();
  }
  vi.useRealTimers();
});

describe("security status", () => {
  it("takes a silently locked core to set-up within 15 s, with WALLET_LOCKED queued first", async () => {
    const { native, log, auditQueue } = setUp();
    native.status.mockResolvedValue(status("LOCKED"));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(native.status).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(auditQueue).toEqual([{ type: "WALLET_LOCKED", walletId: "wallet-1" }]);
    expect(log).toEqual(["record WALLET_LOCKED", "reset", "navigate /wallet-setup"]);
  });

  it.each([
    { case: "an unlocked core", answer: () => Promise.resolve(status("UNLOCKED")) },
    { case: "a held core", answer: () => Promise.resolve(status("SECURITY_HOLD")) },
    { case: "a failing status", answer: () => Promise.reject(new Error("security core unavailable")) },
  ])("leaves $case alone and asks again", async ({ answer }) => {
    const { native, log } = setUp();
    native.status.mockImplementation(answer);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(native.status).toHaveBeenCalledTimes(2);
    expect(log).toEqual([]);
  });

  // The core stays locked while a watch-only wallet is watched: that is no lock.
  it.each([
    { kind: "watch_only", leaves: false },
    { kind: "full", leaves: true },
  ])("with a $kind wallet active and the core locked, leaves for set-up: $leaves", async ({ kind, leaves }) => {
    const { native, log } = setUp();
    native.status.mockResolvedValue(status("LOCKED"));
    native.publicInfo.mockResolvedValue({ wallet_id: "watched", wallet_kind: kind } as PublicWalletInfo);
    await vi.advanceTimersByTimeAsync(60_000);
    // Every poll of the minute asked; the page, still shown here, is left at each one or at none.
    expect(native.status).toHaveBeenCalledTimes(4);
    expect(log).toEqual(leaves ? Array.from({ length: 4 }, () => ["record WALLET_LOCKED", "reset", "navigate /wallet-setup"]).flat() : []);
  });

  it("still leaves for set-up when no sign-in can be had for the audit record", async () => {
    const { native, sessions, log } = setUp();
    native.status.mockResolvedValue(status("LOCKED"));
    sessions.getDesktopSession.mockRejectedValue(new Error("wallet is locked"));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(log).toEqual(["reset", "navigate /wallet-setup"]);
  });

  it("drops an answer that arrives after dispose, and polls no more", async () => {
    const { poller, native, log } = setUp();
    let answer: (value: SecurityStatus) => void = () => {};
    native.status.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    await vi.advanceTimersByTimeAsync(15_000);
    poller.dispose();
    answer(status("LOCKED"));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(native.status).toHaveBeenCalledTimes(1);
    expect(log).toEqual([]);
  });
});

describe("audit upload", () => {
  it("uploads every 60 s and whenever the window is back online, past failures", async () => {
    const { target, sessions } = setUp();
    sessions.uploadAuditEvents.mockRejectedValueOnce(new Error("offline"));
    await vi.advanceTimersByTimeAsync(59_999);
    expect(sessions.uploadAuditEvents).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    target.fire("online");
    await vi.advanceTimersByTimeAsync(0);
    sessions.getDesktopSession.mockRejectedValueOnce(new Error("no sign-in"));
    await vi.advanceTimersByTimeAsync(60_000);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sessions.uploadAuditEvents.mock.calls).toEqual([
      ["token-1", "wallet-1"],
      ["token-1", "wallet-1"],
      ["token-1", "wallet-1"],
    ]);
  });
});

describe("poller heartbeats", () => {
  it("sends on the first genuine event, then only once more than 60 s have passed", async () => {
    const { target, native } = setUp();
    target.fire("click");
    await vi.advanceTimersByTimeAsync(60_000);
    target.fire("keydown");
    expect(native.activityHeartbeat).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    target.fire("keydown");
    expect(native.activityHeartbeat).toHaveBeenCalledTimes(2);
  });

  it.each([
    { case: "a script-made click", events: [["click", false]], hidden: false, identity: "wallet-1" },
    { case: "a script-made key press", events: [["keydown", false]], hidden: false, identity: "wallet-1" },
    { case: "a click in a hidden window", events: [["click", true]], hidden: true, identity: "wallet-1" },
    { case: "a click before the second factor", events: [["click", true]], hidden: false, identity: null },
    { case: "a scroll with no input before it", events: [["scroll", true]], hidden: false, identity: "wallet-1" },
    {
      case: "a scroll after script-made input",
      events: [["wheel", false], ["scroll", true]],
      hidden: false,
      identity: "wallet-1",
    },
  ] as const)("sends none for $case", ({ events, hidden, identity }) => {
    const { target, document, state, native } = setUp();
    document.hidden = hidden;
    state.identity = identity;
    for (const [type, trusted] of events) {
      target.fire(type, trusted);
    }
    expect(native.activityHeartbeat).not.toHaveBeenCalled();
  });

  it("counts a scroll only within a second of the user's own input", async () => {
    const { target, native } = setUp();
    target.fire("wheel");
    await vi.advanceTimersByTimeAsync(1_001);
    target.fire("scroll");
    expect(native.activityHeartbeat).not.toHaveBeenCalled();
    target.fire("pointerdown");
    await vi.advanceTimersByTimeAsync(1_000);
    target.fire("scroll");
    expect(native.activityHeartbeat).toHaveBeenCalledTimes(1);
  });

  it("sends none for clicks, key presses and scrolls a script makes on the page", () => {
    const { native } = setUp({ target: window });
    const button = document.createElement("button");
    document.body.append(button);
    button.click();
    button.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    window.dispatchEvent(new WheelEvent("wheel"));
    window.dispatchEvent(new Event("scroll"));
    button.remove();
    expect(native.activityHeartbeat).not.toHaveBeenCalled();
  });

  it("listens passively, and removes everything on dispose", () => {
    const { poller, target } = setUp();
    expect(target.registrations()).toEqual(
      expect.arrayContaining([
        { type: "online", capture: false, passive: true },
        { type: "click", capture: false, passive: true },
        { type: "keydown", capture: false, passive: true },
        { type: "scroll", capture: false, passive: true },
      ]),
    );
    poller.dispose();
    expect(target.registrations()).toEqual([]);
  });
});

it("does nothing outside the desktop program", async () => {
  const { target, native, sessions } = setUp({ desktop: false });
  expect(target.registrations()).toEqual([]);
  await vi.advanceTimersByTimeAsync(120_000);
  expect(native.status).not.toHaveBeenCalled();
  expect(sessions.uploadAuditEvents).not.toHaveBeenCalled();
});
