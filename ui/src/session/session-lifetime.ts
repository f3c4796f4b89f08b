// How long the interface trusts a bearer token: never past 15 minutes, and
// ending a little before the service's own expiry so that a request sent
// just before the deadline still arrives in time.
const MAX_LIFETIME_MS = 900_000;
const MAX_MARGIN_MS = 30_000;
const MAX_EXPIRES_IN_SECONDS = 86_400;

/** Whether the service's `expiresInSeconds` is one the interface accepts. */
export function isValidExpiresInSeconds(value: unknown): value is number {
  return (
    typeof value === "number" &&
    Number.isSafeInteger(value) &&
    value >= 1 &&
    value <= MAX_EXPIRES_IN_SECONDS
  );
}

/** The local lifetime of a token the service gave for `expiresInSeconds`. */
export function sessionLifetimeMs(expiresInSeconds: number): number {
  const span = Math.min(expiresInSeconds * 1000, MAX_LIFETIME_MS);
  return span - Math.min(MAX_MARGIN_MS, span / 10);
}

/** Readings of both clocks, in milliseconds. */
export interface ClockReading {
  readonly wall: number;
  readonly monotonic: number;
}

/**
 * Deadlines on both clocks: a changed system time cannot stretch a session,
 * and a suspended machine (whose monotonic clock may stand still) cannot either.
 */
export interface SessionDeadline {
  readonly wall: number;
  readonly monotonic: number;
}

export function deadlineAfter(start: ClockReading, lifetimeMs: number): SessionDeadline {
  return { wall: start.wall + lifetimeMs, monotonic: start.monotonic + lifetimeMs };
}

export function isBeforeDeadline(deadline: SessionDeadline, now: ClockReading): boolean {
  return now.wall < deadline.wall && now.monotonic < deadline.monotonic;
}
