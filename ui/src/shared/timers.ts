// The one timers interface. Services and machines take a `Timers` (or the
// part of it they use) instead of calling the globals, so tests drive them
// with fake timers and `dispose()` can clear what they started.

/** A handle of `setTimeout`/`setInterval`; only the timers that made it read it. */
export type TimerHandle = ReturnType<typeof setTimeout>;

export interface Timers {
  setTimeout(callback: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(callback: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
}

/** The part of the timers a one-shot user needs. */
export type TimeoutTimers = Pick<Timers, "setTimeout" | "clearTimeout">;

/** The part of the timers a periodic user needs. */
export type IntervalTimers = Pick<Timers, "setInterval" | "clearInterval">;

/**
 * The page's timers. Each call reads the global function anew, so fake timers
 * installed after a service was built still drive it.
 */
export const pageTimers: Timers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle),
};

/** Runs `callback` every `ms` milliseconds until the returned function is called. */
export function every(timers: IntervalTimers, ms: number, callback: () => void): () => void {
  const handle = timers.setInterval(callback, ms);
  let stopped = false;
  return () => {
    if (!stopped) {
      stopped = true;
      timers.clearInterval(handle);
    }
  };
}
