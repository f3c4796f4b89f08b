// The query cache's timers in tests. A poll (a read the cache repeats every
// few seconds) repeats only on a test's fake clock: under real time, how many
// reads a test saw would depend on how fast the machine is, and a test that
// scripts its requests would fail on a busy one. Single delays (a retry's
// wait, staleness, removal from the cache) keep the test's timers, fake or real.
import type { ManagedTimerId, TimeoutProvider } from "@tanstack/react-query";
import { timeoutManager } from "@tanstack/react-query";
import { vi } from "vitest";

type SystemTimer = ReturnType<typeof setTimeout>;

// A poll started under real time: it never fires, and clearing it forgets it.
const held = new WeakSet<object>();

function holdPoll(): ManagedTimerId {
  const handle = { [Symbol.toPrimitive]: () => 0 };
  held.add(handle);
  return handle;
}

export const testQueryTimers: TimeoutProvider = {
  // Looked up at each call, so a test's fake timers take these over.
  setTimeout: (callback, delay) => setTimeout(callback, delay),
  clearTimeout: (id) => {
    clearTimeout(id as SystemTimer | undefined);
  },
  setInterval: (callback, delay) => (vi.isFakeTimers() ? setInterval(callback, delay) : holdPoll()),
  clearInterval: (id) => {
    if (typeof id === "object" && held.has(id)) {
      held.delete(id);
      return;
    }
    clearInterval(id as SystemTimer | undefined);
  },
};

/** Puts the query cache's timers under the tests' control; called before any query exists. */
export function installTestQueryTimers(): void {
  timeoutManager.setTimeoutProvider(testQueryTimers);
}
