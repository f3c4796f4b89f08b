// The cancels of what the wallet service holds for a payment the user left:
// an unsigned approval (whose outputs it keeps reserved), a send-authorisation
// challenge, a route that was never signed. Each is sent with the wallet's
// session as it is at that moment, never with a token kept from when the hold
// was made: a session renewed meanwhile has revoked that token. A cancel
// refused (401, 403), or sent while the session was being renewed, goes once
// more at once, with the session in force after any renewal; one the service
// still has not answered stays in local storage (its kind and id, nothing
// else) and goes again on the wallet's next Send visit, until the service
// answers. An approval is kept there from the moment it is prepared until it
// is signed, so one left by a closed window or a reload is cancelled on the
// next visit too; a route whose cancel is kept leaves it once the user takes
// it up and signs it, and a cancel of it still out is then never sent again.
// Only ids of the service's own form reach a request path: anything else
// (a "..", a slash) is dropped, whether stored or handed in. A UUID is the
// same hold in either case: a cancel kept in one spelling is released, and
// stopped, by a signature of the hold the service named in the other. Ids are
// kept and sent as they were given.
import { REQUEST_TIMEOUT_MS } from "../../api/custom-fetch";
import { ApiRuntimeError } from "../../api/runtime-error";
import type { GuardedStorage } from "../../storage/page-storage";
import { ListenerSet } from "../../shared/listener-set";
import { withTimeLimit } from "../../shared/time-limit";
import type { TimeoutTimers } from "../../shared/timers";
import { canonicalId, isUuid } from "../../shared/uuid";

export const PENDING_CANCELS_PREFIX = "ombrevale.pending-cancels.v1.";
/** The most cancels kept for one wallet; the oldest goes first. */
export const MAX_PENDING_CANCELS = 50;
/** A challenge id the service gives: letters, digits, "-" and "_" (never a dot or a slash). */
const CHALLENGE_ID = /^[A-Za-z0-9_-]{1,128}$/;

export const HOLD_KINDS = ["approval", "challenge", "route"] as const;
export type HoldKind = (typeof HOLD_KINDS)[number];

/** Something the service holds for a payment: what its cancel names. */
export interface ServiceHold {
  readonly kind: HoldKind;
  readonly id: string;
}

/** What a cancel needs of the session it is sent with. */
export interface CancelSession {
  readonly walletId: string;
  readonly accessToken: string;
}

export interface PendingCancelsDeps {
  /** The server wallet whose holds these are; no other wallet's session ever sends them. */
  readonly walletId: string;
  readonly storage: GuardedStorage;
  /** The session in force, once any renewal or sign-in under way has finished. */
  readonly session: () => Promise<CancelSession>;
  /** Whether `accessToken` is that of a session being renewed. */
  readonly isRenewing: (accessToken: string) => boolean;
  /** POSTs the hold's cancel with the token; fails as the request runtime does. */
  readonly send: (hold: ServiceHold, accessToken: string, signal: AbortSignal) => Promise<unknown>;
  readonly timers: TimeoutTimers;
}

/** What callers use of a wallet's cancels. */
export interface HoldCancels {
  /**
   * Cancels `hold` at the service. Resolves once the service accepted;
   * fails with the service's refusal (the hold is then forgotten too) or
   * with the reason no answer came (the hold is then kept for later).
   */
  cancel(hold: ServiceHold): Promise<void>;
  /** Sends again every cancel kept for the wallet. */
  flush(): Promise<void>;
  /** Keeps `hold` for the next visit's cancels, unless it is cancelled or released first. */
  keep(hold: ServiceHold): void;
  /**
   * The user is signing `hold`: a cancel of it still out is never sent
   * again. It stays kept (a signature that fails leaves it to be cancelled)
   * until `release`.
   */
  signing(hold: ServiceHold): void;
  /**
   * Forgets a kept `hold` that is being used (signed), so no later visit
   * cancels it, and a cancel of it still out is never sent again.
   */
  release(hold: ServiceHold): void;
  /**
   * Whether a cancel of an approval or a route (a hold of funds) asked in
   * this page went unanswered at least once and the service still has not
   * answered it. A first attempt still in flight does not count: most are
   * answered at once, and saying so would flash by on every edit.
   */
  releasing(): boolean;
  /** Sends again, at once, every cancel asked in this page that the service has not answered. */
  retryUnanswered(): Promise<void>;
  /** Resolves once every cancel of an approval or a route now out has ended, answered or not; never fails. */
  settled(): Promise<void>;
  /** Tells `listener` when `releasing()` may have changed; returns its remover. */
  subscribe(listener: () => void): () => void;
}

export const OTHER_WALLET_SESSION = "The session in force belongs to another wallet.";
export const CANCELS_STOPPED = "Pending cancels were stopped.";
export const HOLD_SIGNED = "The hold was signed meanwhile: its cancel is not sent again.";
export const NOT_A_SERVICE_ID = "The hold's id is not of the service's form.";

// A refusal with one of these statuses says nothing about the hold: the
// service was busy, timed out or holds the whole wallet for now.
const NO_ANSWER_STATUSES: ReadonlySet<number> = new Set([408, 423, 429]);

/**
 * Whether a failed cancel is the service's own word on the hold (it is
 * unknown, already closed or never was cancellable), which ends the cancel as
 * a success does. Refusals of the session (401, 403), server failures,
 * unreachable or non-JSON replies and the statuses above are no answer.
 */
export function isServiceAnswer(error: unknown): boolean {
  if (!(error instanceof ApiRuntimeError) || error.kind !== "REQUEST_REJECTED") {
    return false;
  }
  const status = error.details.status;
  return status !== undefined && status >= 400 && status < 500 && !NO_ANSWER_STATUSES.has(status);
}

function isHoldKind(value: unknown): value is HoldKind {
  return typeof value === "string" && (HOLD_KINDS as readonly string[]).includes(value);
}

function validHold(entry: unknown): ServiceHold | undefined {
  if (typeof entry !== "object" || entry === null) {
    return undefined;
  }
  const { kind, id } = entry as Record<string, unknown>;
  if (!isHoldKind(kind) || !isServiceId(kind, id)) {
    return undefined;
  }
  return { kind, id };
}

/** Whether `id` has the form the service gives holds of `kind`: a UUID for approvals and routes. */
export function isServiceId(kind: HoldKind, id: unknown): id is string {
  return kind === "challenge" ? typeof id === "string" && CHALLENGE_ID.test(id) : isUuid(id);
}

/** Holds of funds: what a Send visit may find still reserved while their cancel is out. */
function holdsFunds(hold: ServiceHold): boolean {
  return hold.kind !== "challenge";
}

function sameHold(a: ServiceHold, b: ServiceHold): boolean {
  return keyOf(a) === keyOf(b);
}

/** One key per hold, whatever the case its UUID is written in. */
function keyOf(hold: ServiceHold): string {
  return `${hold.kind}:${canonicalId(hold.id)}`;
}

/** What a cancel under way learns while it runs: that the user signed its hold meanwhile. */
interface RunState {
  signed: boolean;
}

interface Run {
  readonly hold: ServiceHold;
  readonly state: RunState;
  readonly done: Promise<void>;
}

/**
 * One wallet's cancels. A cancel is written to storage before it is sent and
 * removed once the service answered, so a page closed while it was out
 * leaves it for the next visit. Answers are never stale: whatever the
 * service says of a hold ends it, however late it arrives.
 *
 *   const cancels = new PendingCancels({ walletId, storage, session, isRenewing, send, timers });
 *   void cancels.flush();                                   // on a Send visit
 *   cancels.cancel({ kind: "approval", id }).catch(() => undefined);
 */
export class PendingCancels implements HoldCancels {
  readonly #deps: PendingCancelsDeps;
  readonly #key: string;
  readonly #running = new Map<string, Run>();
  /** Cancels asked in this page and not yet answered (nor signed), by key. */
  readonly #asked = new Map<string, ServiceHold>();
  /** Keys of those asked whose cancel has ended at least once without the service's answer. */
  readonly #unanswered = new Set<string>();
  readonly #listeners = new ListenerSet();
  readonly #stop = new AbortController();

  constructor(deps: PendingCancelsDeps) {
    this.#deps = deps;
    this.#key = PENDING_CANCELS_PREFIX + deps.walletId;
  }

  cancel(hold: ServiceHold): Promise<void> {
    const valid = validHold(hold);
    if (valid === undefined) {
      return Promise.reject(new Error(NOT_A_SERVICE_ID));
    }
    const key = keyOf(valid);
    const running = this.#running.get(key);
    if (running !== undefined && !running.state.signed) {
      return running.done;
    }
    this.keep(valid);
    this.#asked.set(key, valid);
    // A cancel asked anew after its hold was signed waits for the stopped one to end, then goes on its own.
    const before = running?.done.catch(() => undefined) ?? Promise.resolve();
    const state: RunState = { signed: false };
    const done = before
      .then(() => this.#deliver(valid, state))
      .finally(() => {
        if (this.#running.get(key)?.state === state) {
          this.#running.delete(key);
        }
      });
    this.#running.set(key, { hold: valid, state, done });
    return done;
  }

  async flush(): Promise<void> {
    await Promise.all(this.pending().map((hold) => this.cancel(hold).catch(() => undefined)));
  }

  async retryUnanswered(): Promise<void> {
    const waiting = [...this.#asked].filter(([key]) => !this.#running.has(key)).map(([, hold]) => hold);
    await Promise.all(waiting.map((hold) => this.cancel(hold).catch(() => undefined)));
  }

  releasing(): boolean {
    return [...this.#asked].some(([key, hold]) => holdsFunds(hold) && this.#unanswered.has(key));
  }

  async settled(): Promise<void> {
    const out = [...this.#running.values()].filter((run) => holdsFunds(run.hold));
    await Promise.all(out.map((run) => run.done.catch(() => undefined)));
  }

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  /** The cancels kept for the wallet, oldest first. */
  pending(): ServiceHold[] {
    const text = this.#deps.storage.read(this.#key);
    if (text === null) {
      return [];
    }
    let stored: unknown;
    try {
      stored = JSON.parse(text);
    } catch {
      stored = [];
    }
    const holds: ServiceHold[] = [];
    for (const entry of Array.isArray(stored) ? stored : []) {
      const hold = validHold(entry);
      if (hold !== undefined && !holds.some((kept) => sameHold(kept, hold))) {
        holds.push(hold);
      }
    }
    const kept = holds.slice(-MAX_PENDING_CANCELS);
    this.#write(kept, text);
    return kept;
  }

  /** Stops sending: requests still out are aborted, and what they were for stays kept. */
  dispose(): void {
    this.#stop.abort();
  }

  async #deliver(hold: ServiceHold, run: RunState): Promise<void> {
    try {
      await this.#sendWithRenewal(hold, run);
    } catch (error) {
      if (isServiceAnswer(error)) {
        this.#forget(hold);
      } else if (!run.signed) {
        this.#markUnanswered(hold);
      }
      throw error;
    }
    this.#forget(hold);
  }

  /**
   * Sends with the session in force. A refusal of the session (401, 403)
   * goes once more at once, with the session in force after any renewal it
   * started (the same one when none did); any other failure while the
   * session was being renewed goes once more only with the renewed session.
   * Neither goes once the user signed the hold meanwhile.
   */
  async #sendWithRenewal(hold: ServiceHold, run: RunState): Promise<void> {
    const first = await this.#session(run);
    try {
      await this.#send(hold, first.accessToken);
      return;
    } catch (error) {
      const refused = error instanceof ApiRuntimeError && error.kind === "AUTHENTICATION_FAILED";
      if (!refused && !this.#deps.isRenewing(first.accessToken)) {
        throw error;
      }
      const renewed = await this.#session(run);
      if (!refused && renewed.accessToken === first.accessToken) {
        throw error;
      }
      await this.#send(hold, renewed.accessToken);
    }
  }

  /** The session to send `run`'s cancel with; fails once the page stopped sending or the hold was signed. */
  async #session(run: RunState): Promise<CancelSession> {
    this.#checkRunning(run);
    const session = await this.#deps.session();
    this.#checkRunning(run);
    if (session.walletId !== this.#deps.walletId) {
      throw new Error(OTHER_WALLET_SESSION);
    }
    return session;
  }

  async #send(hold: ServiceHold, accessToken: string): Promise<void> {
    const limit = { ms: REQUEST_TIMEOUT_MS, timers: this.#deps.timers, signal: this.#stop.signal };
    await withTimeLimit(limit, (signal) => this.#deps.send(hold, accessToken, signal));
  }

  #markUnanswered(hold: ServiceHold): void {
    const key = keyOf(hold);
    if (this.#asked.has(key) && !this.#unanswered.has(key)) {
      this.#unanswered.add(key);
      this.#listeners.notify();
    }
  }

  #checkRunning(run: RunState): void {
    if (this.#stop.signal.aborted) {
      throw new Error(CANCELS_STOPPED);
    }
    if (run.signed) {
      throw new Error(HOLD_SIGNED);
    }
  }

  keep(hold: ServiceHold): void {
    const valid = validHold(hold);
    if (valid === undefined) {
      return;
    }
    const holds = this.pending().filter((kept) => !sameHold(kept, valid));
    this.#write([...holds, valid].slice(-MAX_PENDING_CANCELS));
  }

  signing(hold: ServiceHold): void {
    const key = keyOf(hold);
    const run = this.#running.get(key);
    if (run !== undefined) {
      run.state.signed = true;
    }
    // Taken up by the user: no longer being released, nor sent again in this page.
    this.#unanswered.delete(key);
    if (this.#asked.delete(key)) {
      this.#listeners.notify();
    }
  }

  release(hold: ServiceHold): void {
    this.signing(hold);
    this.#forget(hold);
  }

  #forget(hold: ServiceHold): void {
    this.#write(this.pending().filter((kept) => !sameHold(kept, hold)));
    this.#unanswered.delete(keyOf(hold));
    if (this.#asked.delete(keyOf(hold))) {
      this.#listeners.notify();
    }
  }

  /** Stores `holds` (the key removed when none are left) unless that is what `stored` already says. */
  #write(holds: readonly ServiceHold[], stored: string | null = null): void {
    const text = JSON.stringify(holds.map(({ kind, id }) => ({ kind, id })));
    if (holds.length === 0) {
      if (stored !== null || this.#deps.storage.read(this.#key) !== null) {
        this.#deps.storage.remove(this.#key);
      }
      return;
    }
    if (text !== stored) {
      this.#deps.storage.write(this.#key, text);
    }
  }
}
