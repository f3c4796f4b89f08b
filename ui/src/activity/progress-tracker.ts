// Follows the payments of the wallet's local payment history until the
// service gives a final account of them: every 15 s, at once and on request,
// each entry not yet found verified is read, four at a time. A round that a
// refresh or dispose overtook is dropped when its reads come back.
import type { PaymentIdentity } from "../send/records/identity";
import type { StatusAnswer } from "../send/records/judgement";
import { JUDGEMENT_TEXTS, judgeStatus } from "../send/records/judgement";
import { ListenerSet } from "../shared/listener-set";
import { canonicalId, sameId } from "../shared/uuid";
import type { IntervalTimers } from "../shared/timers";
import { every } from "../shared/timers";
import { failureText } from "../shared/outside-text";

export const PROGRESS_PERIOD_MS = 15_000;
export const PROGRESS_READS_AT_ONCE = 4;

/** Route states at which the payment waits for the user to continue it. */
const REVIEW_STATES = new Set(["BRIDGE_CONFIRMED", "RESERVE_WITHDRAWAL_PREPARED"]);

export interface ProgressEntry {
  readonly identity: PaymentIdentity;
  /** The state the service reported; null when the read failed. */
  readonly state: string | null;
  /** A route that waits for the user to review and continue it. */
  readonly review: boolean;
}

export interface ProgressSnapshot {
  /** The outstanding payments, in the history's order. */
  readonly entries: readonly ProgressEntry[];
  /** The last round failed as a whole: the history was unreadable, or every read failed. */
  readonly roundFailed: boolean;
  /** The store's reason when the history could not be read. */
  readonly historyError: string | null;
  /** A round is reading. */
  readonly reading: boolean;
}

export interface ProgressDeps {
  readonly walletId: string;
  /** The wallet's payment history; throws when the stores cannot be read. */
  readonly readHistory: (walletId: string) => readonly PaymentIdentity[];
  /** The payment's status, read with a session of this wallet; rejects on any failure. */
  readonly readStatus: (identity: PaymentIdentity) => Promise<StatusAnswer>;
  readonly timers: IntervalTimers;
}

const EMPTY: ProgressSnapshot = { entries: [], roundFailed: false, historyError: null, reading: false };

type Outcome = { readonly verified: true } | { readonly verified: false; readonly entry: ProgressEntry };

const failed = (identity: PaymentIdentity): Outcome => ({ verified: false, entry: { identity, state: null, review: false } });

/** What one status answer means for the panel. */
export function outcomeOf(identity: PaymentIdentity, answer: StatusAnswer): Outcome {
  if (answer.walletId !== undefined && !sameId(answer.walletId, identity.walletId)) {
    return failed(identity);
  }
  const judgement = judgeStatus(identity, answer);
  if (judgement.verified) {
    return { verified: true };
  }
  // An answer about another payment, or without a state, is no account of this one.
  if (judgement.message === JUDGEMENT_TEXTS.identity || judgement.message === JUDGEMENT_TEXTS.missing) {
    return failed(identity);
  }
  const state = (identity.kind === "private" ? answer.status : answer.state) ?? "";
  const review = identity.kind === "balanceRoute" && REVIEW_STATES.has(state);
  return { verified: false, entry: { identity, state, review } };
}

/** One key per payment, whatever the case its UUID is written in. */
const identityKey = (identity: PaymentIdentity) => `${identity.kind}\n${canonicalId(identity.operationId)}`;

export class PaymentsProgressTracker {
  readonly #deps: ProgressDeps;
  readonly #listeners = new ListenerSet();
  /** Payments found verified: not read again until a refresh. */
  readonly #verified = new Set<string>();
  #snapshot: ProgressSnapshot = EMPTY;
  #generation = 0;
  /** The generation whose round is reading, if any. */
  #reading: number | null = null;
  #stop: (() => void) | null = null;
  #disposed = false;

  constructor(deps: ProgressDeps) {
    this.#deps = deps;
  }

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  readonly getSnapshot = (): ProgressSnapshot => this.#snapshot;

  /** Reads at once, then every 15 s until disposed. */
  start(): void {
    if (this.#stop !== null || this.#disposed) {
      return;
    }
    this.#stop = every(this.#deps.timers, PROGRESS_PERIOD_MS, () => void this.#round());
    void this.#round();
  }

  /** "Refresh status": forgets what was found verified and reads every entry again. */
  readonly refresh = (): void => {
    if (this.#disposed) {
      return;
    }
    this.#generation += 1;
    this.#verified.clear();
    void this.#round();
  };

  /** Stops the timer; reads still on their way are dropped. */
  dispose(): void {
    this.#disposed = true;
    this.#generation += 1;
    this.#stop?.();
    this.#listeners.clear();
  }

  #set(patch: Partial<ProgressSnapshot>): void {
    this.#snapshot = { ...this.#snapshot, ...patch };
    this.#listeners.notify();
  }

  async #round(): Promise<void> {
    const generation = this.#generation;
    if (this.#disposed || this.#reading === generation) {
      return;
    }
    let history: readonly PaymentIdentity[];
    try {
      history = this.#deps.readHistory(this.#deps.walletId);
    } catch (error: unknown) {
      this.#reading = null;
      const historyError = failureText(error);
      this.#set({ entries: [], roundFailed: true, historyError, reading: false });
      return;
    }
    const pending = history.filter((identity) => !this.#verified.has(identityKey(identity)));
    this.#reading = generation;
    this.#set({ reading: true });
    const outcomes = await this.#readAll(generation, pending);
    if (generation !== this.#generation) {
      return;
    }
    this.#reading = null;
    const entries: ProgressEntry[] = [];
    pending.forEach((identity, index) => {
      const outcome = outcomes[index] ?? failed(identity);
      if (outcome.verified) {
        this.#verified.add(identityKey(identity));
      } else {
        entries.push(outcome.entry);
      }
    });
    const everyReadFailed = pending.length > 0 && entries.length === pending.length && entries.every((entry) => entry.state === null);
    this.#set({ entries, roundFailed: everyReadFailed, historyError: null, reading: false });
  }

  /** Reads `pending` at most four at a time; a round overtaken meanwhile starts no further reads. */
  async #readAll(generation: number, pending: readonly PaymentIdentity[]): Promise<Outcome[]> {
    const outcomes: Outcome[] = [];
    let next = 0;
    const worker = async (): Promise<void> => {
      while (next < pending.length && generation === this.#generation) {
        const index = next;
        next += 1;
        const identity = pending[index] as PaymentIdentity;
        try {
          outcomes[index] = outcomeOf(identity, await this.#deps.readStatus(identity));
        } catch {
          outcomes[index] = failed(identity);
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(PROGRESS_READS_AT_ONCE, pending.length) }, worker));
    return outcomes;
  }
}
