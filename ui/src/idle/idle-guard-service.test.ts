import { describe, expect, it, vi } from "vitest";

import type { Locale } from "../i18n";
import type { SecurityChange } from "../native/native-wallet";
import { createFakeActivityTarget, fakeVisibility } from "../testing/fake-activity";
import type { IdleGuardDeps } from "./idle-guard-service";
import { IdleGuardService } from "./idle-guard-service";
import { IDLE_LOCK_TEXTS } from "./idle-lock-texts";

// The program's security event, with subscriptions that register when the
// test says so (or at once) and keep answering until they are removed.
function fakeSecurityEvents(registerAtOnce = true) {
  const subscriptions: {
    handler: (payload: SecurityChange) => void;
    removed: number;
    register: () => void;
  }[] = [];
  const onSecurityChange = (handler: (payload: SecurityChange) => void) =>
    new Promise<() => void>((resolve) => {
      const subscription = {
        handler,
        removed: 0,
        register: () =>
          resolve(() => {
            subscription.removed += 1;
          }),
      };
      subscriptions.push(subscription);
      if (registerAtOnce) {
        subscription.register();
      }
    });
  return {
    subscriptions,
    onSecurityChange,
    emit(payload: SecurityChange) {
      for (const subscription of subscriptions) {
        if (subscription.removed === 0) {
          subscription.handler(payload);
        }
      }
    },
  };
}

function setUp(options: { registerAtOnce?: boolean; locale?: Locale; desktop?: boolean } = {}) {
  const target = createFakeActivityTarget();
  const document = fakeVisibility();
  const clock = { now: 0 };
  const events = fakeSecurityEvents(options.registerAtOnce);
  const state = { identity: "wallet-1" as string | null };
  const activityHeartbeat = vi.fn(() => Promise.resolve(null));
  const resetDesktopSession = vi.fn();
  const navigate = vi.fn();
  const deps: IdleGuardDeps = {
    target,
    document,
    monotonicNow: () => clock.now,
    native: { activityHeartbeat, onSecurityChange: events.onSecurityChange },
    session: { getWalletSessionIdentitySnapshot: () => state.identity, resetDesktopSession },
    inDesktopShell: () => options.desktop ?? true,
    navigate,
    locale: options.locale ?? "en-US",
  };
  const guard = new IdleGuardService(deps);
  guard.start();
  return { guard, target, document, clock, events, state, activityHeartbeat, resetDesktopSession, navigate };
}

// Lets registrations and their follow-ups settle.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("guard heartbeats", () => {
  it("sends at most ten for ten seconds of pointer movement, each a second apart", () => {
    const { target, clock, activityHeartbeat } = setUp();
    const sentAt: number[] = [];
    activityHeartbeat.mockImplementation(() => {
      sentAt.push(clock.now);
      return Promise.resolve(null);
    });
    for (clock.now = 0; clock.now < 10_000; clock.now += 16) {
      target.fire("pointermove");
    }
    expect(sentAt).toHaveLength(10);
    expect(sentAt.every((at, i) => i === 0 || at - (sentAt[i - 1] ?? 0) >= 1_000)).toBe(true);
  });

  it.each([
    { case: "a script-made event", trusted: false, hidden: false, identity: "wallet-1" },
    { case: "a hidden window", trusted: true, hidden: true, identity: "wallet-1" },
    { case: "no wallet signed in with its second factor", trusted: true, hidden: false, identity: null },
  ])("sends none for $case", ({ trusted, hidden, identity }) => {
    const { target, document, state, clock, activityHeartbeat } = setUp();
    document.hidden = hidden;
    state.identity = identity;
    for (const type of ["pointerdown", "pointermove", "keydown", "wheel"]) {
      target.fire(type, trusted);
      clock.now += 2_000;
    }
    expect(activityHeartbeat).not.toHaveBeenCalled();
  });

  it("sends on the first genuine event once the window is shown again", () => {
    const { target, document, clock, activityHeartbeat } = setUp();
    document.hidden = true;
    target.fire("keydown");
    clock.now = 100;
    document.hidden = false;
    target.fire("keydown");
    expect(activityHeartbeat).toHaveBeenCalledTimes(1);
  });

  it("counts the throttle from a heartbeat that failed", async () => {
    const { target, clock, activityHeartbeat } = setUp();
    activityHeartbeat.mockImplementation(() => Promise.reject(new Error("security core unavailable")));
    target.fire("wheel");
    clock.now = 999;
    target.fire("wheel");
    clock.now = 1_000;
    target.fire("wheel");
    await settle();
    expect(activityHeartbeat).toHaveBeenCalledTimes(2);
  });

  it("listens in the capture phase, passively, and stops on dispose", () => {
    const { guard, target, activityHeartbeat } = setUp();
    expect(target.registrations()).toEqual(
      ["pointerdown", "pointermove", "keydown", "wheel"].map((type) => ({
        type,
        capture: true,
        passive: true,
      })),
    );
    guard.dispose();
    expect(target.registrations()).toEqual([]);
    target.fire("pointerdown");
    expect(activityHeartbeat).not.toHaveBeenCalled();
  });

  it("does nothing outside the desktop program", () => {
    const { target, events } = setUp({ desktop: false });
    expect(target.registrations()).toEqual([]);
    expect(events.subscriptions).toHaveLength(0);
  });
});

describe("guard and the security event", () => {
  it("shows the dialog on an idle lock, ends the sign-in, and the button leads to set-up", async () => {
    const { guard, events, resetDesktopSession, navigate } = setUp({ locale: "de" });
    const changes = vi.fn();
    guard.subscribe(changes);
    await settle();

    events.emit("IDLE_LOCKED");
    expect(guard.getDialog()).toEqual(IDLE_LOCK_TEXTS.de);
    expect(resetDesktopSession).toHaveBeenCalledTimes(1);
    expect(changes).toHaveBeenCalledTimes(1);

    guard.acknowledge();
    expect(navigate).toHaveBeenCalledWith("/wallet-setup");
    expect(guard.getDialog()).toBeNull();
    guard.acknowledge();
    expect(navigate).toHaveBeenCalledTimes(1);
  });

  it("refreshes the texts and resets again on a second idle lock", async () => {
    const { guard, events, resetDesktopSession } = setUp();
    await settle();
    events.emit("IDLE_LOCKED");
    guard.setLocale("ja");
    await settle();
    events.emit("IDLE_LOCKED");
    expect(guard.getDialog()).toEqual(IDLE_LOCK_TEXTS.ja);
    expect(resetDesktopSession).toHaveBeenCalledTimes(2);
  });

  it.each<SecurityChange>(["LOCKED", "SECURITY_HOLD"])("ignores %s", async (payload) => {
    const { guard, events, resetDesktopSession, navigate } = setUp();
    await settle();
    events.emit(payload);
    expect(guard.getDialog()).toBeNull();
    expect(resetDesktopSession).not.toHaveBeenCalled();
    expect(navigate).not.toHaveBeenCalled();
  });

  it("drops a subscription that registers after dispose", async () => {
    const { guard, events, resetDesktopSession } = setUp({ registerAtOnce: false });
    guard.dispose();
    events.subscriptions[0]?.register();
    await settle();
    expect(events.subscriptions[0]?.removed).toBe(1);
    events.emit("IDLE_LOCKED");
    expect(resetDesktopSession).not.toHaveBeenCalled();
  });

  it("renews the subscription on a locale change, answering each event once", async () => {
    const { guard, events, resetDesktopSession } = setUp({ registerAtOnce: false });
    events.subscriptions[0]?.register();
    await settle();

    guard.setLocale("fr-CA");
    expect(events.subscriptions).toHaveLength(2);
    // Until the new one is in place, the old one answers, and only it.
    events.emit("IDLE_LOCKED");
    expect(resetDesktopSession).toHaveBeenCalledTimes(1);
    expect(guard.getDialog()).toEqual(IDLE_LOCK_TEXTS.fr);

    events.subscriptions[1]?.register();
    await settle();
    expect(events.subscriptions.map((s) => s.removed)).toEqual([1, 0]);
    events.emit("IDLE_LOCKED");
    expect(resetDesktopSession).toHaveBeenCalledTimes(2);

    guard.dispose();
    expect(events.subscriptions.map((s) => s.removed)).toEqual([1, 1]);
  });
});
