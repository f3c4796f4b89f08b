// Waiting with a limit: every wait in the harness ends, with a message that
// says what did not happen.

/**
 * The limit of every wait for something a scenario then reads or does. It is
 * there to end a hang, not to judge speed: many times the longest such wait
 * on a quiet machine, so that a busy one (a full test run beside other work,
 * or two cores) still gets there, and a check fails only when what it waits
 * for never comes.
 */
export const HANG_LIMIT_MS = 120_000;

export const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

/** `promise`, or a rejection naming `what` once `ms` have passed. */
export async function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no result within ${String(ms)} ms`)), ms);
  });
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clearTimeout(timer);
  }
}

/** Polls `probe` every `every` ms until it answers a value other than undefined. */
export async function until<T>(
  probe: () => Promise<T | undefined>,
  ms: number,
  what: string,
  every = 100,
): Promise<T> {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value !== undefined) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`${what}: not within ${String(ms)} ms`);
    }
    await sleep(every);
  }
}
