// Wallet creation with the recovery-word check, free of React: the core
// generates the wallet and keeps it pending; only three correctly typed
// words store it. The words live in this object only, and go with it.
import { ListenerSet } from "../../shared/listener-set";
import type { TimeoutTimers } from "../../shared/timers";
import type { CreatedWallet, PublicWalletInfo } from "../../native/native-wallet";
import { failureText } from "../../shared/outside-text";
import { englishSentence, type PanelMessage } from "../panel-message";
import { isNewPasswordReady } from "../password/password-rules";
import { hasWalletName } from "../wallet-name";

export const SLOW_CREATION_MS = 30_000;
export const SLOW_CREATION_NOTICE =
  "Local wallet creation is still running. Keep this window open. Do not create another wallet; the original operation has not been cancelled.";

export interface CreationDeps {
  readonly create: (password: string, walletName: string, passwordConfirmation: string) => Promise<CreatedWallet>;
  readonly verifyRecoveryWords: (walletId: string, indices: number[], words: string[]) => Promise<PublicWalletInfo>;
  readonly cancelCreation: (walletId: string) => Promise<unknown>;
  readonly resetSession: () => void;
  readonly timers: TimeoutTimers;
  /** The wallet is stored and unlocked. */
  readonly onCreated: () => void;
  /** The text shown for wrong answers, in the current locale. */
  readonly incorrectWordsText: () => PanelMessage;
}

export type CreationStep = "form" | "words" | "check";

export interface CreationState {
  readonly step: CreationStep;
  readonly words: readonly string[];
  /** The three positions the core asked for, counted from 1, in its order. */
  readonly indices: readonly number[];
  readonly busy: boolean;
  readonly error: PanelMessage;
}

const INITIAL: CreationState = { step: "form", words: [], indices: [], busy: false, error: "" };

/** An answer as the check compares it and the core receives it. */
export function normaliseAnswer(answer: string): string {
  return answer.trim().toLowerCase();
}

export class CreationFlow {
  #state: CreationState = INITIAL;
  readonly #listeners = new ListenerSet();
  #pendingId: string | null = null;
  #creating = false;
  #disposed = false;

  constructor(private readonly deps: CreationDeps) {}

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  readonly getSnapshot = (): CreationState => this.#state;

  #set(change: Partial<CreationState>): void {
    if (this.#disposed) {
      return;
    }
    this.#state = { ...this.#state, ...change };
    this.#listeners.notify();
  }

  /**
   * Starts create_wallet. `clearPasswords` is called as soon as the command
   * has started. Does nothing while a creation runs or when the rules fail.
   */
  async generate(walletName: string, password: string, confirmation: string, clearPasswords: () => void): Promise<void> {
    if (this.#creating || this.#disposed || !isNewPasswordReady(password, confirmation) || !hasWalletName(walletName)) {
      return;
    }
    this.#creating = true;
    this.#set({ busy: true, error: "" });
    const slow = this.deps.timers.setTimeout(() => {
      if (this.#creating) {
        this.#set({ error: englishSentence(SLOW_CREATION_NOTICE) });
      }
    }, SLOW_CREATION_MS);
    try {
      const creating = this.deps.create(password, walletName, confirmation);
      clearPasswords();
      const created = await creating;
      // create_wallet locked whatever wallet was unlocked: its session is void.
      this.deps.resetSession();
      if (this.#disposed) {
        void this.deps.cancelCreation(created.wallet.wallet_id).catch(() => undefined);
        return;
      }
      this.#pendingId = created.wallet.wallet_id;
      this.#set({ step: "words", words: created.recovery_words, indices: created.verification_indices, error: "" });
    } catch (failure) {
      this.#set({ error: failureText(failure) });
    } finally {
      this.deps.timers.clearTimeout(slow);
      this.#creating = false;
      this.#set({ busy: false });
    }
  }

  /** From the words to the check. */
  showCheck(): void {
    if (!this.#state.busy && this.#state.step === "words") {
      this.#set({ step: "check", error: "" });
    }
  }

  /** From the check back to the words. */
  back(): void {
    if (!this.#state.busy && this.#state.step === "check") {
      this.#set({ step: "words", error: "" });
    }
  }

  /** Checks the answers against the shown words; only then asks the core to store the wallet. */
  async verify(answers: readonly string[]): Promise<void> {
    const { words, indices, busy, step } = this.#state;
    const walletId = this.#pendingId;
    if (busy || step !== "check" || walletId === null || answers.length !== indices.length) {
      return;
    }
    const normalised = answers.map(normaliseAnswer);
    if (normalised.some((answer, i) => answer !== words[(indices[i] ?? 0) - 1])) {
      this.#set({ error: this.deps.incorrectWordsText() });
      return;
    }
    this.#set({ busy: true, error: "" });
    try {
      await this.deps.verifyRecoveryWords(walletId, [...indices], normalised);
      this.#pendingId = null;
      this.deps.resetSession();
      this.#set({ step: "form", words: [], indices: [] });
      if (!this.#disposed) {
        this.deps.onCreated();
      }
    } catch (failure) {
      this.#set({ error: failureText(failure) });
    } finally {
      this.#set({ busy: false });
    }
  }

  /** The panel is gone: a pending wallet is cancelled, and a creation still running is cancelled when it returns. */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    this.#disposed = true;
    const pending = this.#pendingId;
    this.#pendingId = null;
    this.#state = INITIAL;
    if (pending !== null) {
      void this.deps.cancelCreation(pending).catch(() => undefined);
    }
  }
}
