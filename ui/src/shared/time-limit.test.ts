import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { TIME_LIMIT_MESSAGE, withTimeLimit } from "./time-limit";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

/** Work that honours its signal, as fetch does: it fails with the abort's reason, at once when aborted already. */
function abortable(signal: AbortSignal): Promise<string> {
  return new Promise((_resolve, reject) => {
    if (signal.aborted) {
      reject(signal.reason as Error);
    }
    signal.addEventListener("abort", () => reject(signal.reason as Error));
  });
}

describe("withTimeLimit", () => {
  it("settles as the work does and clears its timer", async () => {
    await expect(withTimeLimit({ ms: 100 }, () => Promise.resolve(7))).resolves.toBe(7);
    await expect(withTimeLimit({ ms: 100 }, () => Promise.reject(new Error("no")))).rejects.toThrow("no");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("aborts the work's signal at the limit and lets the work say how it fails", async () => {
    const running = withTimeLimit({ ms: 100 }, abortable);
    const outcome = expect(running).rejects.toMatchObject({ name: "TimeoutError", message: TIME_LIMIT_MESSAGE });
    await vi.advanceTimersByTimeAsync(99);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
  });

  it.each([
    ["before the work starts", true],
    ["while the work runs", false],
  ])("passes on an outer signal's abort %s and clears its timer", async (_name, early) => {
    const outer = new AbortController();
    const reason = new Error("disposed");
    if (early) {
      outer.abort(reason);
    }
    const outcome = expect(withTimeLimit({ ms: 100, signal: outer.signal }, abortable)).rejects.toBe(reason);
    await vi.advanceTimersByTimeAsync(1);
    outer.abort(reason);
    await outcome;
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends work that ignores its signal with the given error", async () => {
    const running = withTimeLimit({ ms: 50, error: () => new Error("timeout") }, () => new Promise<never>(() => {}));
    const outcome = expect(running).rejects.toThrow("timeout");
    await vi.advanceTimersByTimeAsync(50);
    await outcome;
  });

  it("turns work that throws before it returns a promise into a failure", async () => {
    await expect(
      withTimeLimit({ ms: 10 }, () => {
        throw new Error("at once");
      }),
    ).rejects.toThrow("at once");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ignores a late answer after the limit", async () => {
    let answer: (value: string) => void = () => undefined;
    const running = withTimeLimit(
      { ms: 10, error: () => new Error("timeout") },
      () => new Promise<string>((resolve) => (answer = resolve)),
    );
    const outcome = expect(running).rejects.toThrow("timeout");
    await vi.advanceTimersByTimeAsync(10);
    answer("late");
    await outcome;
  });
});
