import { describeRuntimeError } from "../api/runtime-error";

// The timers the gates' machines run on. The default reads the global
// functions at each call, so fake timers installed after construction still
// drive it.
export type TimerHandle = ReturnType<typeof setTimeout>;

export interface GateTimers {
  setTimeout(callback: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(callback: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
}

export const globalTimers: GateTimers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle),
  setInterval: (callback, ms) => setInterval(callback, ms),
  clearInterval: (handle) => clearInterval(handle),
};

/** Settles as `work` does, or fails with Error(`message`) after `ms`. */
export function withTimeLimit<T>(
  work: Promise<T>,
  ms: number,
  message: string,
  timers: GateTimers = globalTimers,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const handle = timers.setTimeout(() => reject(new Error(message)), ms);
    work.then(
      (value) => {
        timers.clearTimeout(handle);
        resolve(value);
      },
      (error: unknown) => {
        timers.clearTimeout(handle);
        // The program refuses with plain strings; they travel on as errors with that text.
        reject(error instanceof Error ? error : new Error(describeRuntimeError(error)));
      },
    );
  });
}

