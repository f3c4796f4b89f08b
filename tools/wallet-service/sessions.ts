import { randomBytes } from "node:crypto";

import type { Clock } from "./clock";
import { ServiceRefusal, type ServiceRequest } from "./http";
import type { Store, WalletRecord } from "./store";

/** The longest a bearer token may live. */
export const MAX_SESSION_SECONDS = 86_400;

export interface Session {
  readonly token: string;
  readonly walletId: string;
  readonly deviceId: string;
  mfaComplete: boolean;
  readonly expiresAt: number;
  revoked: boolean;
}

export type FactorNeed = "factor-required" | "factor-optional";

function checkedLifetime(seconds: number): number {
  if (!Number.isSafeInteger(seconds) || seconds < 1 || seconds > MAX_SESSION_SECONDS) {
    throw new Error(`a session lives from 1 to ${String(MAX_SESSION_SECONDS)} seconds`);
  }
  return seconds;
}

/** Bearer sessions: issued at sign-in, checked on every protected request, revoked on request. */
export class Sessions {
  readonly #sessions = new Map<string, Session>();
  readonly #revocations = new Map<string, number>();

  #lifetimeSeconds: number;

  constructor(
    private readonly clock: Clock,
    private readonly store: Store,
    lifetimeSeconds: number,
  ) {
    this.#lifetimeSeconds = checkedLifetime(lifetimeSeconds);
  }

  /** The lifetime of the sessions issued from now on, in seconds. */
  get lifetimeSeconds(): number {
    return this.#lifetimeSeconds;
  }

  /**
   * Changes the lifetime of the sessions issued from now on; tests of token
   * renewal give a running service short-lived tokens this way.
   */
  setLifetimeSeconds(seconds: number): void {
    this.#lifetimeSeconds = checkedLifetime(seconds);
  }

  /** A new session; `lifetimeSeconds` overrides the service's for sessions of a fixed length. */
  issue(walletId: string, deviceId: string, mfaComplete: boolean, lifetimeSeconds = this.lifetimeSeconds): Session {
    const session: Session = {
      token: randomBytes(32).toString("base64url"),
      walletId,
      deviceId,
      mfaComplete,
      expiresAt: this.clock.now() + lifetimeSeconds * 1000,
      revoked: false,
    };
    this.#sessions.set(session.token, session);
    return session;
  }

  /** The session a request's bearer token names, refused unless it is live. */
  authenticate(request: ServiceRequest): Session {
    const header = request.headers.authorization;
    if (header === undefined || !header.startsWith("Bearer ") || header.length === "Bearer ".length) {
      throw new ServiceRefusal(401, "SESSION_REQUIRED", "missing bearer session");
    }
    const session = this.#sessions.get(header.slice("Bearer ".length));
    if (session === undefined || session.revoked || this.clock.now() >= session.expiresAt) {
      throw new ServiceRefusal(401, "SESSION_INVALID", "session is expired, revoked, or unavailable");
    }
    return session;
  }

  /**
   * The live session of a request and its wallet. A request that needs the
   * second factor is refused for a session that has not completed it.
   */
  require(request: ServiceRequest, need: FactorNeed): { session: Session; wallet: WalletRecord } {
    const session = this.authenticate(request);
    if (need === "factor-required" && !session.mfaComplete) {
      throw new ServiceRefusal(403, "MFA_REQUIRED", "authenticator verification required");
    }
    return { session, wallet: this.store.requireWallet(session.walletId) };
  }

  /** Ends a session. Every request to revoke is counted per token, valid or not. */
  revoke(token: string): boolean {
    this.#revocations.set(token, (this.#revocations.get(token) ?? 0) + 1);
    const session = this.#sessions.get(token);
    if (session === undefined || session.revoked || this.clock.now() >= session.expiresAt) {
      return false;
    }
    session.revoked = true;
    return true;
  }

  revocationCount(token: string): number {
    return this.#revocations.get(token) ?? 0;
  }

  session(token: string): Session | undefined {
    return this.#sessions.get(token);
  }
}
