// The one time-limit helper: every wait that must end (a service request, a
// native call, a sign-in step) runs through `withTimeLimit`.
import type { TimeoutTimers, TimerHandle } from "./timers";
import { pageTimers } from "./timers";

export const TIME_LIMIT_MESSAGE = "The time limit was reached";

export interface TimeLimit {
  readonly ms: number;
  readonly timers?: TimeoutTimers;
  /**
   * When given, the limit also ends work that ignores its signal (a native
   * call, say): the promise fails with this error at the limit. Without it,
   * the work itself decides how an abort surfaces (the request runtime's
   * abort becomes its "unreachable" error).
   */
  readonly error?: () => Error;
  /** When given, its abort aborts the work's signal too, with its own reason (an owner's `dispose()`). */
  readonly signal?: AbortSignal;
}

/**
 * Runs `work` with a signal that aborts (reason: a "TimeoutError") after
 * `limit.ms`; settles as the work does, or with `limit.error()` at the limit
 * when that is given. The timer is cleared as soon as either happens.
 *
 *   const reply = await withTimeLimit({ ms: 8_000 }, (signal) => apiRequest(path, { signal }));
 *   const info = await withTimeLimit({ ms: 15_000, error: () => new Error("timeout") }, () => native.publicInfo());
 */
export async function withTimeLimit<T>(
  limit: TimeLimit,
  work: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const timers = limit.timers ?? pageTimers;
  const controller = new AbortController();
  const outer = limit.signal;
  const passOn = () => controller.abort(outer?.reason);
  if (outer?.aborted === true) {
    passOn();
  }
  outer?.addEventListener("abort", passOn, { once: true });
  let handle: TimerHandle | undefined;
  const expiry = new Promise<never>((_resolve, reject) => {
    handle = timers.setTimeout(() => {
      controller.abort(new DOMException(TIME_LIMIT_MESSAGE, "TimeoutError"));
      if (limit.error !== undefined) {
        reject(limit.error());
      }
    }, limit.ms);
  });
  try {
    // Started inside a promise, so work that throws at once fails like any other.
    return await Promise.race([Promise.resolve().then(() => work(controller.signal)), expiry]);
  } finally {
    outer?.removeEventListener("abort", passOn);
    if (handle !== undefined) {
      timers.clearTimeout(handle);
    }
  }
}

/**
 * Settles as `work` does, or fails with the signal's reason as soon as
 * `signal` aborts (at once when it already has): for work that ignores
 * signals, such as a native call, inside a wait that `withTimeLimit` or the
 * user may end. The work itself goes on; only the wait for it ends.
 */
export function untilAborted<T>(signal: AbortSignal, work: Promise<T>): Promise<T> {
  if (signal.aborted) {
    work.catch(() => undefined);
    return Promise.reject(abortReason(signal));
  }
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        // A refusal is passed on as it came (the core answers with plain texts).
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        reject(error);
      },
    );
  });
}

function abortReason(signal: AbortSignal): Error {
  return signal.reason instanceof Error ? signal.reason : new DOMException(TIME_LIMIT_MESSAGE, "AbortError");
}
