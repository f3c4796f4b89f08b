export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/**
 * Runs `work` with a signal that aborts after `ms`; the timer is cleared as
 * soon as the work settles.
 */
export async function withTimeout<T>(
  timers: Timers,
  ms: number,
  work: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const controller = new AbortController();
  const handle = timers.setTimeout(() => controller.abort(), ms);
  try {
    return await work(controller.signal);
  } finally {
    timers.clearTimeout(handle);
  }
}
