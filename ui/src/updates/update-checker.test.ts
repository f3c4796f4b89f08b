// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { NATIVE_BOUNDARY_UNAVAILABLE } from "../native/native-wallet";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import type { UpdateChecker } from "./update-checker";
import { createUpdateChecker, UPDATE_CHECK_INTERVAL_MS } from "./update-checker";

const HALF_HOUR = UPDATE_CHECK_INTERVAL_MS;
const RELEASE = { version: "1.1.0", notes: "Fixes.\nFaster start." };

// The program refuses with a plain string, never an Error.
// eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
const refusal = (text: string): Promise<never> => Promise.reject(text);

let fake: FakePageApi;
let uninstall: () => void;
let stop: (() => void) | undefined;
let visibility: DocumentVisibilityState;

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  fake = createFakePageApi({ version: "1.0.76", handlers: { check_trusted_update: () => null } });
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  stop?.();
  stop = undefined;
  uninstall();
  vi.useRealTimers();
});

function started(checker = createUpdateChecker()): UpdateChecker {
  stop = checker.start();
  return checker;
}

const checks = () => fake.argsOf("check_trusted_update").length;

describe("UpdateChecker", () => {
  it.each([
    ["a release", () => RELEASE, { phase: "available", available: RELEASE }],
    ["a release without notes", () => ({ version: "1.1.0", notes: null }), {
      phase: "available",
      available: { version: "1.1.0", notes: null },
    }],
    ["null", () => null, { phase: "current", available: null }],
    ["a refusal", () => refusal("the update feed answered 500"), { phase: "error", available: null }],
    ["an answer without a version", () => ({ notes: "x" }), { phase: "error", available: null }],
  ])("on %s shows the outcome and the installed version", async (_case, answer, outcome) => {
    fake.handle("check_trusted_update", answer);
    const checker = started();
    expect(checker.getSnapshot().phase).toBe("checking");
    await vi.advanceTimersByTimeAsync(0);
    expect(checker.getSnapshot()).toEqual({ installed: "1.0.76", ...outcome });
    expect(fake.argsOf("check_trusted_update")).toEqual([{}]);
  });

  it("in a plain browser fails the check, sends nothing and leaves the version unknown", async () => {
    uninstall();
    uninstall = () => undefined;
    const checker = started();
    await vi.advanceTimersByTimeAsync(HALF_HOUR);
    expect(checker.getSnapshot()).toEqual({ installed: "—", available: null, phase: "error" });
    expect(fake.calls).toEqual([]);
  });

  it("keeps the version unknown when the version query fails", async () => {
    const checker = started(
      createUpdateChecker({ readVersion: () => Promise.reject(new Error(NATIVE_BOUNDARY_UNAVAILABLE)) }),
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(checker.getSnapshot()).toMatchObject({ installed: "—", phase: "current" });
  });

  it("checks every 30 minutes while visible and never while hidden", async () => {
    started();
    await vi.advanceTimersByTimeAsync(0);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(HALF_HOUR - 1);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(2);

    // Hidden for an hour: both ticks pass without a check.
    visibility = "hidden";
    await vi.advanceTimersByTimeAsync(2 * HALF_HOUR);
    expect(checks()).toBe(2);

    // Visible again: nothing at once, the next tick checks.
    visibility = "visible";
    await vi.advanceTimersByTimeAsync(HALF_HOUR - 1);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(3);
  });

  it("runs no second check while one is running", async () => {
    let answer: (value: unknown) => void = () => undefined;
    fake.handle("check_trusted_update", () => new Promise((resolve) => (answer = resolve)));
    const checker = started();
    await vi.advanceTimersByTimeAsync(HALF_HOUR);
    await checker.check();
    expect(checks()).toBe(1);
    answer(RELEASE);
    await vi.advanceTimersByTimeAsync(0);
    expect(checker.getSnapshot().phase).toBe("available");
    void checker.check();
    expect(checker.getSnapshot()).toMatchObject({ phase: "checking", available: RELEASE });
    await vi.advanceTimersByTimeAsync(0);
    expect(checks()).toBe(2);
  });

  it("recovers from a failed check at the next one", async () => {
    fake.handle("check_trusted_update", () => refusal("network unreachable"));
    const checker = started();
    await vi.advanceTimersByTimeAsync(0);
    expect(checker.getSnapshot().phase).toBe("error");
    fake.handle("check_trusted_update", () => RELEASE);
    await vi.advanceTimersByTimeAsync(HALF_HOUR);
    expect(checker.getSnapshot()).toMatchObject({ phase: "available", available: RELEASE });
  });

  it("drops answers that arrive after it stopped, and stops its timer", async () => {
    let answer: (value: unknown) => void = () => undefined;
    fake.handle("check_trusted_update", () => new Promise((resolve) => (answer = resolve)));
    const checker = started();
    stop?.();
    stop = undefined;
    answer(RELEASE);
    await vi.advanceTimersByTimeAsync(3 * HALF_HOUR);
    expect(checker.getSnapshot()).toEqual({ installed: "—", available: null, phase: "checking" });
    expect(checks()).toBe(1);
  });
});
