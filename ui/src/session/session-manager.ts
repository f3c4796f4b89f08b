import { ApiRuntimeError, isRejectedApiSession } from "../api/runtime-error";
import { bearerHeader } from "../api/bearer";
import type { PublicWalletInfo } from "../native/native-wallet";
import { type AccessStatus, readAccessStatus, type RequestFunction } from "./access-status";
import { AuditQueue } from "./audit-queue";
import {
  isWalletSecurityHold,
  SESSION_MESSAGES,
  SessionSupersededError,
  walletHoldError,
} from "./errors";
import { HoldMarker } from "./hold-marker";
import { restoreCompletionText } from "./restore-proof";
import type { GuardedStorage } from "../storage/page-storage";
import {
  type ClockReading,
  deadlineAfter,
  isBeforeDeadline,
  isValidExpiresInSeconds,
  type SessionDeadline,
  sessionLifetimeMs,
} from "./session-lifetime";
import { REQUEST_TIMEOUT_MS } from "../api/custom-fetch";
import { parseReply } from "../api/reply-schema";
import { withTimeLimit } from "../shared/time-limit";
import {
  authenticateReply,
  challengeReply,
  recoveryEnrollReply,
  registerConflict,
  registerReply,
  restoreCompleteReply,
  restoreTokenReply,
  totpStatusReply,
} from "./api/replies";
import type { TimeoutTimers } from "../shared/timers";
import { ListenerSet } from "../shared/listener-set";

/** The wallet service session of the unlocked wallet, as screens receive it. */
export interface DesktopSession {
  readonly walletId: string;
  readonly deviceId: string;
  readonly accessToken: string;
  readonly mfaComplete: boolean;
  readonly local: PublicWalletInfo;
}

/** The native operations a sign-in needs. */
export interface NativeSessionOperations {
  publicInfo(): Promise<PublicWalletInfo>;
  signRecoveryDeviceEnrollment(
    walletId: string,
    devicePublicKey: string,
    nonce: string,
    expiresAt: string,
  ): Promise<string | undefined>;
  bindServerWallet(localWalletId: string, serverWalletId: string): Promise<unknown>;
  signChallenge(challenge: string): Promise<string | undefined>;
}

export interface SessionManagerDependencies {
  /** Wall-clock milliseconds since the epoch. */
  readonly wallClock: () => number;
  /** Milliseconds of a clock that never goes back. */
  readonly monotonicClock: () => number;
  readonly randomUUID: () => string;
  readonly storage: GuardedStorage;
  /** The request runtime. */
  readonly request: RequestFunction;
  /**
   * A bare request, for revocation: its answer means nothing, and a refusal
   * must not raise the rejected-session signal that would reset the session again.
   */
  readonly plainFetch: (url: string, init: RequestInit) => Promise<unknown>;
  readonly apiUrl: (path: string) => string;
  readonly native: NativeSessionOperations;
  readonly isDesktopShell: () => boolean;
  readonly subscribeRejectedSession: (listener: (token: string) => void) => () => void;
  readonly sha256Hex: (text: string) => Promise<string>;
  readonly timers: TimeoutTimers;
  readonly warn: (message: string) => void;
}

type Factor = { readonly totpCode: string } | { readonly backupCode: string };

/** A session with the moment the interface stops trusting it. */
interface LiveSession {
  readonly session: DesktopSession;
  readonly deadline: SessionDeadline;
}

/** Throws SessionSupersededError once the run it belongs to is no longer wanted. */
type CurrencyCheck = () => void;

function passes(check: CurrencyCheck): boolean {
  try {
    check();
    return true;
  } catch {
    return false;
  }
}

const TOTP_STATUS_TIMEOUT_MS = 10_000;
const ENROLMENT_VALIDITY_MS = 120_000;
const RESTORE_SESSION_SECONDS = 900;

function requiredSignature(signature: string | undefined): string {
  if (signature === undefined || signature === "") {
    throw new Error(SESSION_MESSAGES.missingSignature);
  }
  return signature;
}

function post(body: unknown) {
  return { method: "POST", body: JSON.stringify(body) };
}

/** The wallet id of a registration refused because the wallet exists already. */
function existingWalletId(error: unknown): string | undefined {
  if (!(error instanceof ApiRuntimeError) || error.details.status !== 409) {
    return undefined;
  }
  const conflict = registerConflict.safeParse(error.details.payload);
  return conflict.success ? conflict.data.walletId : undefined;
}

/** Whether two sessions are sign-ins of the same wallet and device to the same degree (second factor). */
export function isSameSignIn(a: DesktopSession, b: DesktopSession): boolean {
  return sameIdentity(a, b) && a.mfaComplete === b.mfaComplete;
}

/** Whether two sessions belong to the same server wallet, device and native wallet. */
function sameIdentity(a: DesktopSession, b: DesktopSession): boolean {
  return (
    a.walletId === b.walletId &&
    a.deviceId === b.deviceId &&
    a.local.wallet_id === b.local.wallet_id &&
    a.local.device_public_key === b.local.device_public_key &&
    a.local.wallet_identity_public_key === b.local.wallet_identity_public_key
  );
}

/**
 * The sign-in of the unlocked wallet with the wallet service, and the one
 * session every screen uses. Concurrent callers share one sign-in; a reset
 * starts a new generation, and a sign-in of an older generation revokes its
 * own token and fails with SessionSupersededError instead of publishing.
 * The token is kept in memory only.
 */
export class DesktopSessionManager {
  readonly audit: AuditQueue;
  readonly hold: HoldMarker;

  #generation = 0;
  /** The shared promise: the sign-in in progress or the session it gave. */
  #current: Promise<LiveSession> | undefined;
  /** The session in force, as this manager knows it. */
  #published: LiveSession | undefined;
  /** What the listeners were last told; lags #published only while a restore completes. */
  #announced: DesktopSession | null = null;
  readonly #listeners = new ListenerSet<[DesktopSession | null]>();
  readonly #revoked = new Set<string>();
  /** The expired session being renewed, while its renewal runs. */
  #renewing: DesktopSession | undefined;
  readonly #unsubscribeRejected: () => void;

  constructor(private readonly deps: SessionManagerDependencies) {
    this.audit = new AuditQueue({
      storage: deps.storage,
      now: deps.wallClock,
      randomUUID: deps.randomUUID,
      request: deps.request,
      warn: deps.warn,
    });
    this.hold = new HoldMarker(deps.storage, () => deps.apiUrl("/auth/wallet-access-status"));
    this.#unsubscribeRejected = deps.subscribeRejectedSession((token) => {
      const published = this.#published;
      if (published?.session.accessToken !== token) {
        return;
      }
      if (this.#expired(published)) {
        // Refused at its local deadline: the token merely ran out. Renew it
        // for the same wallet; the callers retry once with the new one.
        this.#renew().catch(() => undefined);
      } else {
        this.reset();
      }
    });
  }

  /** Stops listening for rejected sessions (tests build many managers). */
  dispose(): void {
    this.#unsubscribeRejected();
  }

  // -------------------------------------------------------------------------
  // The exports' operations.

  getDesktopSession(): Promise<DesktopSession> {
    const published = this.#published;
    if (published !== undefined && this.#expired(published)) {
      return this.#renew().then((live) => live.session);
    }
    const shared = this.#current ?? this.#start((check) => this.#signIn(undefined, check));
    return shared.then((live) => live.session);
  }

  /** Whether `token` belongs to the session whose renewal is running (its refusal is no denial). */
  isRenewing(token: string): boolean {
    return this.#renewing?.accessToken === token;
  }

  authenticateWithTotp(code: string, backupCode: boolean): Promise<DesktopSession> {
    this.reset();
    const factor: Factor = backupCode ? { backupCode: code } : { totpCode: code };
    return this.#start((check) => this.#signIn(factor, check)).then((live) => live.session);
  }

  markDesktopSessionMfaComplete(expected?: DesktopSession): Promise<DesktopSession> {
    const previous = this.#current;
    if (previous === undefined) {
      return Promise.reject(new SessionSupersededError());
    }
    const generation = this.#generation;
    let previousFailed = false;
    const chained: Promise<LiveSession> = previous.then(
      (live) => {
        if (
          this.#generation !== generation ||
          this.#current !== chained ||
          (expected !== undefined &&
            (expected.accessToken !== live.session.accessToken || !sameIdentity(expected, live.session)))
        ) {
          throw new SessionSupersededError();
        }
        const upgraded: LiveSession = {
          session: { ...live.session, mfaComplete: true },
          deadline: live.deadline,
        };
        this.#publish(upgraded);
        return upgraded;
      },
      (error: unknown) => {
        previousFailed = true;
        throw error;
      },
    );
    this.#current = chained;
    chained.catch(() => {
      // The session before this call stays in force, unless it failed itself.
      if (this.#current === chained) {
        this.#current = previousFailed ? undefined : previous;
      }
    });
    return chained.then((live) => live.session);
  }

  async readWithDesktopSession<T>(task: (session: DesktopSession) => Promise<T>): Promise<T> {
    const first = await this.getDesktopSession();
    try {
      return await task(first);
    } catch (error) {
      if (!isRejectedApiSession(error)) {
        throw error;
      }
    }
    if (this.#published?.session.accessToken === first.accessToken) {
      this.reset();
    }
    const second = await this.getDesktopSession();
    if (!sameIdentity(first, second)) {
      throw new SessionSupersededError();
    }
    return task(second);
  }

  /** Drops the session, revokes its token once and starts a new generation. */
  reset(): void {
    this.#reset(true);
  }

  completeRestoredDesktopSession(
    summary: PublicWalletInfo,
    requestText: string,
    payloadBase64: string,
    signatureBase64: string,
  ): Promise<DesktopSession> {
    // The old session ends, but listeners hear of the change only once the
    // completion has an outcome: the restored session, or none.
    this.#reset(false);
    return this.#start((check) =>
      this.#completeRestore(summary, requestText, payloadBase64, signatureBase64, check),
    ).then((live) => live.session);
  }

  async verifyCurrentWalletAccess(given: DesktopSession): Promise<boolean> {
    const published = this.#published;
    if (published?.session !== given || !given.mfaComplete) {
      return false;
    }
    // An expired local session is renewed first, so a window left hidden
    // past the token's lifetime is not denied for it.
    let session: DesktopSession | null = this.#expired(published) ? await this.#renewedFrom(given) : given;
    if (session === null) {
      return false;
    }
    let renewed = session !== given;
    let generation = this.#generation;
    let status: AccessStatus;
    try {
      status = await readAccessStatus(this.deps.request, this.deps.timers, session.accessToken, session.walletId);
    } catch (error) {
      // A refusal at the local deadline started a renewal (see the
      // rejected-session listener): one renewal and one retry, then the error.
      if (renewed || !isRejectedApiSession(error) || !this.isRenewing(session.accessToken)) {
        throw error;
      }
      session = await this.#renewedFrom(session);
      if (session === null) {
        return false;
      }
      renewed = true;
      generation = this.#generation;
      status = await readAccessStatus(this.deps.request, this.deps.timers, session.accessToken, session.walletId);
    }
    if (this.#generation !== generation || this.#published?.session !== session) {
      return false;
    }
    const identityKey = session.local.wallet_identity_public_key;
    this.hold.track(identityKey);
    if (status === "SECURITY_HOLD") {
      this.hold.mark(identityKey);
      this.reset();
      return false;
    }
    return status === "ACTIVE" && this.hold.snapshot === null;
  }

  subscribe(listener: (session: DesktopSession | null) => void): () => void {
    return this.#listeners.add(listener);
  }

  /** The fully signed-in wallet's server id, or null. */
  get identitySnapshot(): string | null {
    const session = this.#announced;
    return session !== null && session.mfaComplete ? session.walletId : null;
  }

  // -------------------------------------------------------------------------
  // Runs, publication and revocation.

  #now(): ClockReading {
    return { wall: this.deps.wallClock(), monotonic: this.deps.monotonicClock() };
  }

  /** Starts a run under the current generation and makes it the shared promise. */
  #start(run: (check: CurrencyCheck) => Promise<LiveSession>): Promise<LiveSession> {
    const generation = this.#generation;
    const check: CurrencyCheck = () => {
      if (this.#generation !== generation) {
        throw new SessionSupersededError();
      }
    };
    const shared = run(check).then((live) => {
      if (this.#generation !== generation) {
        this.#revoke(live.session.accessToken);
        throw new SessionSupersededError();
      }
      this.#publish(live);
      return live;
    });
    this.#current = shared;
    shared.catch(() => {
      // A failed run leaves nothing to share: the next caller starts afresh.
      if (this.#current === shared) {
        this.#current = undefined;
        this.#announce(this.#published?.session ?? null);
      }
    });
    return shared;
  }

  /** Whether the session's local lifetime is over. */
  #expired(live: LiveSession): boolean {
    return !isBeforeDeadline(live.deadline, this.#now());
  }

  /**
   * Replaces the published session, whose local lifetime is over, by a new
   * sign-in. Listeners keep the old session until the new one is published,
   * so a renewal of the same wallet never passes through "none"; a failed
   * renewal is announced as none.
   */
  #renew(): Promise<LiveSession> {
    const old = this.#published?.session;
    this.#reset(false);
    this.#renewing = old;
    const run = this.#start((check) => this.#signIn(undefined, check));
    const done = () => {
      if (this.#renewing === old) {
        this.#renewing = undefined;
      }
    };
    run.then(done, done);
    return run;
  }

  /** The renewed session when it is for the same wallet and fully signed in, else null. */
  async #renewedFrom(old: DesktopSession): Promise<DesktopSession | null> {
    const pending = this.isRenewing(old.accessToken) ? this.#current : undefined;
    const live = await (pending ?? this.#renew());
    return sameIdentity(old, live.session) && live.session.mfaComplete ? live.session : null;
  }

  #reset(announce: boolean): void {
    this.#renewing = undefined;
    this.#generation += 1;
    const current = this.#current;
    const published = this.#published;
    this.#current = undefined;
    this.#published = undefined;
    if (published !== undefined) {
      this.#revoke(published.session.accessToken);
    }
    // A run still in flight revokes its own token when it finds itself superseded;
    // this catches the one that had just resolved.
    current?.then(
      (live) => this.#revoke(live.session.accessToken),
      () => undefined,
    );
    if (announce) {
      this.#announce(null);
    }
  }

  #publish(live: LiveSession): void {
    this.#published = live;
    this.#announce(live.session);
  }

  #announce(session: DesktopSession | null): void {
    if (session === this.#announced) {
      return;
    }
    this.#announced = session;
    this.#listeners.notify(session);
  }

  /** Ends a token at the service, once; the answer and any failure are ignored. */
  #revoke(accessToken: string): void {
    if (this.#revoked.has(accessToken)) {
      return;
    }
    this.#revoked.add(accessToken);
    try {
      this.deps
        .plainFetch(this.deps.apiUrl("/auth/session/revoke"), {
          method: "POST",
          headers: { accept: "application/json", authorization: bearerHeader(accessToken) },
        })
        .catch(() => undefined);
    } catch {
      // Revocation never fails visibly.
    }
  }

  /**
   * A sign-in request, given the request runtime's time limit: a reply held
   * longer aborts it, and the abort fails as the service being unreachable,
   * which the gates show as "Service temporarily unavailable".
   */
  #signInRequest(path: string, body: unknown): Promise<unknown> {
    return withTimeLimit({ ms: REQUEST_TIMEOUT_MS, timers: this.deps.timers }, (signal) =>
      this.deps.request<unknown>(path, { ...post(body), signal }),
    );
  }

  /** Runs the steps that follow the receipt of a token; any failure revokes it first. */
  async #revokingOnFailure<T>(accessToken: string | undefined, steps: () => Promise<T>): Promise<T> {
    try {
      return await steps();
    } catch (error) {
      if (accessToken !== undefined) {
        this.#revoke(accessToken);
      }
      throw error;
    }
  }

  // -------------------------------------------------------------------------
  // Sign-in.

  async #signIn(factor: Factor | undefined, check: CurrencyCheck): Promise<LiveSession> {
    if (!this.deps.isDesktopShell()) {
      throw new Error(SESSION_MESSAGES.browser);
    }
    const local = await this.deps.native.publicInfo();
    check();
    const identityKey = local.wallet_identity_public_key;
    this.hold.track(identityKey);
    if (local.wallet_kind === "watch_only" || local.capabilities?.can_authenticate !== true) {
      throw new Error(SESSION_MESSAGES.watchOnly);
    }

    const { walletId, deviceId } = await this.#registerDevice(local, check);
    await this.deps.native.bindServerWallet(local.wallet_id, walletId);
    check();

    const { challengeId, challenge } = parseReply(
      challengeReply,
      await this.#signInRequest("/auth/challenge", { deviceId }),
      "/auth/challenge",
    );
    check();

    const started = this.#now();
    const signature = requiredSignature(await this.deps.native.signChallenge(challenge));
    check();
    let answer: unknown;
    try {
      answer = await this.#signInRequest("/auth/authenticate", { challengeId, challenge, signature, ...factor });
    } catch (error) {
      if (isWalletSecurityHold(error) && passes(check)) {
        this.hold.mark(identityKey);
      }
      throw error;
    }
    const reply = parseReply(authenticateReply, answer, "/auth/authenticate");
    const { accessToken } = reply;

    return this.#revokingOnFailure(accessToken, async () => {
      check();
      if (!isValidExpiresInSeconds(reply.expiresInSeconds)) {
        throw new Error(SESSION_MESSAGES.invalidExpiry);
      }
      const lifetime = sessionLifetimeMs(reply.expiresInSeconds);
      const mfaComplete = await this.#mfaComplete(reply.mfaComplete, accessToken, factor, check);

      const live: LiveSession = {
        session: { walletId, deviceId, accessToken, mfaComplete, local },
        deadline: deadlineAfter(started, lifetime),
      };
      if (!isBeforeDeadline(live.deadline, this.#now())) {
        throw new Error(SESSION_MESSAGES.expiredDuringSignIn);
      }
      check();
      if (mfaComplete) {
        await this.#checkAccess(live.session, check);
      }
      this.audit.record("WALLET_UNLOCKED", walletId);
      void this.audit.upload(accessToken, walletId);
      check();
      return live;
    });
  }

  /** Registers the wallet, or enrols this device when the service knows the wallet already. */
  async #registerDevice(
    local: PublicWalletInfo,
    check: CurrencyCheck,
  ): Promise<{ walletId: string; deviceId: string }> {
    let registered: unknown;
    try {
      registered = await this.#signInRequest(
        "/auth/register",
        {
          pseudonym: local.wallet_name,
          ombrevaleAddress: local.ombrevale_address,
          walletIdentityPublicKey: local.wallet_identity_public_key,
          transactionPublicKey: local.transaction_public_key,
          devicePublicKey: local.device_public_key,
        },
      );
    } catch (error) {
      const walletId = existingWalletId(error);
      if (walletId === undefined) {
        throw error;
      }
      check();
      return { walletId, deviceId: await this.#enrolDevice(walletId, local, check) };
    }
    check();
    return parseReply(registerReply, registered, "/auth/register");
  }

  async #enrolDevice(walletId: string, local: PublicWalletInfo, check: CurrencyCheck): Promise<string> {
    const devicePublicKey = local.device_public_key;
    const nonce = this.deps.randomUUID();
    const expiresAt = new Date(this.deps.wallClock() + ENROLMENT_VALIDITY_MS).toISOString();
    const signature = requiredSignature(
      await this.deps.native.signRecoveryDeviceEnrollment(walletId, devicePublicKey, nonce, expiresAt),
    );
    check();
    const reply = parseReply(
      recoveryEnrollReply,
      await this.#signInRequest("/auth/device/recovery-enroll", {
        walletId,
        devicePublicKey,
        nonce,
        expiresAt,
        signature,
      }),
      "/auth/device/recovery-enroll",
    );
    check();
    return reply.deviceId;
  }

  /** Whether the sign-in satisfied the wallet's authenticator policy. */
  async #mfaComplete(
    value: unknown,
    accessToken: string,
    factor: Factor | undefined,
    check: CurrencyCheck,
  ): Promise<boolean> {
    if (typeof value === "boolean") {
      return value;
    }
    if (value !== undefined) {
      throw new Error(SESSION_MESSAGES.invalidSecurityState);
    }
    // An older service leaves the member out: its authenticator status says.
    const status = await withTimeLimit({ ms: TOTP_STATUS_TIMEOUT_MS, timers: this.deps.timers }, (signal) =>
      this.deps.request<unknown>("/auth/totp/status", {
        headers: { authorization: bearerHeader(accessToken) },
        cache: "no-store",
        signal,
      }),
    );
    check();
    const { enabled } = parseReply(
      totpStatusReply,
      status,
      "/auth/totp/status",
      () => new Error(SESSION_MESSAGES.unconfirmedPolicy),
    );
    if (enabled && factor === undefined) {
      throw new Error(SESSION_MESSAGES.unconfirmedFactor);
    }
    return true;
  }

  /** The wallet's access status for a new session: only "ACTIVE" lets it through. */
  async #checkAccess(session: DesktopSession, check: CurrencyCheck): Promise<void> {
    const status = await readAccessStatus(
      this.deps.request,
      this.deps.timers,
      session.accessToken,
      session.walletId,
    );
    check();
    const identityKey = session.local.wallet_identity_public_key;
    if (status === "SECURITY_HOLD") {
      this.hold.mark(identityKey);
      throw walletHoldError();
    }
    if (status !== "ACTIVE") {
      throw new Error(SESSION_MESSAGES.accessUnavailable);
    }
    this.hold.clear(identityKey);
  }

  // -------------------------------------------------------------------------
  // Completion of a restore.

  async #completeRestore(
    summary: PublicWalletInfo,
    requestText: string,
    payloadBase64: string,
    signatureBase64: string,
    check: CurrencyCheck,
  ): Promise<LiveSession> {
    if (!this.deps.isDesktopShell()) {
      throw new Error(SESSION_MESSAGES.browser);
    }
    const local = await this.deps.native.publicInfo();
    check();
    if (local.wallet_id !== summary.wallet_id || local.device_public_key !== summary.device_public_key) {
      throw new Error(SESSION_MESSAGES.restoredIdentityChanged);
    }
    this.hold.track(local.wallet_identity_public_key);

    const digest = await this.deps.sha256Hex(requestText);
    check();
    const deviceProof = requiredSignature(
      await this.deps.native.signChallenge(restoreCompletionText(digest, payloadBase64, signatureBase64)),
    );
    check();

    const started = this.#now();
    const answer = await this.#signInRequest("/auth/wallet-restore/complete", {
      request: requestText,
      payloadBase64,
      signatureBase64,
      deviceProof,
    });
    const token = restoreTokenReply.safeParse(answer);

    return this.#revokingOnFailure(token.success ? token.data.accessToken : undefined, async () => {
      check();
      const { walletId, deviceId, accessToken } = parseReply(
        restoreCompleteReply,
        answer,
        "/auth/wallet-restore/complete",
        () => new Error(SESSION_MESSAGES.invalidRestoration),
      );
      await this.deps.native.bindServerWallet(local.wallet_id, walletId);
      check();
      const live: LiveSession = {
        session: { walletId, deviceId, accessToken, mfaComplete: true, local },
        deadline: deadlineAfter(started, sessionLifetimeMs(RESTORE_SESSION_SECONDS)),
      };
      await this.#checkAccess(live.session, check);
      return live;
    });
  }
}
