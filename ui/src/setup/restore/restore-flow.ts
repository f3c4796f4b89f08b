// Restore from a recovery phrase under the wallet service's authorisation,
// free of React. The core prepares a signed request and stores nothing; the
// service authorises it, perhaps after a second factor; the core commits
// under the service's grant; the session manager completes the sign-in. One
// operation runs at a time, and replies for an attempt no longer pending are
// dropped.
import { serviceErrorCode } from "../../api/service-code";
import { ListenerSet } from "../../shared/listener-set";
import type { PublicWalletInfo, RestorePreparation } from "../../native/native-wallet";
import { failureText } from "../../shared/outside-text";
import { englishSentence, type PanelMessage } from "../panel-message";
import { isNewPasswordReady } from "../password/password-rules";
import { hasWalletName } from "../wallet-name";
import { NOT_AUTHORISED, type RestoreAuthorizationReply, type RestoreFactor } from "./restore-api";
import { firstUnknownWord } from "./recovery-words";

export const MFA_REJECTED_TEXT = "Invalid or already-used verification code.";
export const MFA_LOCKED_TEXT = "Authenticator temporarily locked. Try again later.";
export const COMPLETION_FAILED_TEXT =
  "Wallet saved after authorisation, but server completion failed. Do not attempt another restoration until its status is checked.";

/**
 * The service's refusals of a restoration, as sentences the user can act
 * on; any other failure is shown as it came.
 */
export const RESTORE_REFUSAL_TEXTS: Readonly<Record<string, string>> = {
  WALLET_NOT_FOUND:
    "Ombrevale has no wallet for this recovery phrase. Check each word and the optional passphrase (a different passphrase makes a different wallet), or create a new wallet instead.",
  RESTORE_EXPIRED: "The restoration request expired before the service answered. Press Continue securely to try again.",
  SIGNATURE_INVALID: "The service could not verify this restoration request. Try again; if it keeps failing, update Ombrevale.",
  RESTORE_GRANT_INVALID: "The service's authorisation could not be verified. Try again; if it keeps failing, update Ombrevale.",
};

/** The failures the panel raises itself, in its fixed English. */
const OWN_FAILURE_TEXTS: ReadonlySet<string> = new Set([NOT_AUTHORISED, COMPLETION_FAILED_TEXT]);

/**
 * The core's refusal of a phrase it cannot read. The form lets through only
 * words of the list in an accepted count, so what is left is a checksum that
 * fails: a word mistyped as another list word, or words out of order.
 */
const PHRASE_REFUSED = "invalid recovery phrase";

/**
 * What a failure of the panel shows: the phrase's refusal in the user's
 * language, its own texts and the refusals' sentences marked English, any
 * other failure as it came; and whether it is the refusal of the phrase,
 * which the phrase field is to correct.
 */
export function restoreFailure(
  failure: unknown,
  phraseRefusedText: () => PanelMessage,
): { readonly message: PanelMessage; readonly phraseRefused: boolean } {
  const refusal = RESTORE_REFUSAL_TEXTS[serviceErrorCode(failure) ?? ""];
  if (refusal !== undefined) {
    return { message: englishSentence(refusal), phraseRefused: false };
  }
  const text = failureText(failure);
  if (text === PHRASE_REFUSED) {
    return { message: phraseRefusedText(), phraseRefused: true };
  }
  return { message: OWN_FAILURE_TEXTS.has(text) ? englishSentence(text) : text, phraseRefused: false };
}

/** The longest challenge the core signs, in bytes. */
export const MAX_SIGNED_CHALLENGE_BYTES = 4096;
const COMPLETION_TAG = "OMBREVALE-WALLET-RESTORE-COMPLETE-v1";
const SHA256_HEX_LENGTH = 64;

/** Whether the completion's device proof over this grant fits what the core signs. */
export function completionProofFits(payloadBase64: string, signatureBase64: string): boolean {
  const encoder = new TextEncoder();
  const bytes =
    encoder.encode(COMPLETION_TAG).length +
    SHA256_HEX_LENGTH +
    encoder.encode(payloadBase64).length +
    encoder.encode(signatureBase64).length +
    3;
  return bytes <= MAX_SIGNED_CHALLENGE_BYTES;
}

const ACCEPTED_WORD_COUNTS = new Set([12, 18, 24]);

export function phraseWordCount(phrase: string): number {
  const trimmed = phrase.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}

export function isPhraseLengthAccepted(phrase: string): boolean {
  return ACCEPTED_WORD_COUNTS.has(phraseWordCount(phrase));
}

/** The word count the phrase field names as wrong: none while the field is empty or the count is accepted. */
export function refusedPhraseWordCount(phrase: string): number | undefined {
  return phrase === "" || isPhraseLengthAccepted(phrase) ? undefined : phraseWordCount(phrase);
}

/** Why the phrase field refuses its text: a word not in the recovery word list, or the count of its words. */
export type PhraseRefusal =
  | { readonly kind: "unknown-word"; readonly position: number; readonly word: string }
  | { readonly kind: "word-count"; readonly count: number };

/**
 * What the phrase field says, none while it is empty or holds a phrase that
 * may be sent. A mistyped word is named first: it is the one thing the user
 * must change, whatever the count.
 */
export function phraseRefusal(phrase: string): PhraseRefusal | undefined {
  if (phrase === "") {
    return undefined;
  }
  const unknown = firstUnknownWord(phrase, isPhraseLengthAccepted(phrase));
  if (unknown !== undefined) {
    return { kind: "unknown-word", ...unknown };
  }
  const count = refusedPhraseWordCount(phrase);
  return count === undefined ? undefined : { kind: "word-count", count };
}

/** Whether a trimmed code may be sent: six digits, or a backup code of 10 or 32 hexadecimal digits. */
export function isCodeReady(code: string, backup: boolean): boolean {
  const trimmed = code.trim();
  return backup ? /^(?:[0-9A-Fa-f]{10}|[0-9A-Fa-f]{32})$/.test(trimmed) : /^[0-9]{6}$/.test(trimmed);
}

export interface RestoreForm {
  readonly walletName: string;
  readonly phrase: string;
  readonly passphrase: string;
  readonly password: string;
  readonly confirmation: string;
}

export function isRestoreFormReady(form: RestoreForm): boolean {
  return (
    isNewPasswordReady(form.password, form.confirmation) &&
    hasWalletName(form.walletName) &&
    isPhraseLengthAccepted(form.phrase) &&
    phraseRefusal(form.phrase) === undefined
  );
}

export interface RestoreDeps {
  readonly prepareRestore: (
    mnemonic: string,
    password: string,
    walletName: string,
    passphrase: string,
    passwordConfirmation: string,
  ) => Promise<RestorePreparation>;
  readonly commitRestore: (attemptId: string, payloadBase64: string, signatureBase64: string) => Promise<PublicWalletInfo>;
  readonly cancelRestore: (attemptId: string) => Promise<unknown>;
  readonly publicInfo: () => Promise<PublicWalletInfo>;
  readonly lock: () => Promise<unknown>;
  readonly authorize: (request: string, proof: string, factor?: RestoreFactor) => Promise<RestoreAuthorizationReply>;
  readonly complete: (wallet: PublicWalletInfo, request: string, payloadBase64: string, signatureBase64: string) => Promise<unknown>;
  readonly resetSession: () => void;
  readonly onCommitted: () => void;
  readonly onFinalizingChange: (finalizing: boolean) => void;
  readonly onRestored: () => void;
  /** The text shown when the core refuses the phrase, in the current locale. */
  readonly phraseRefusedText: () => PanelMessage;
}

export interface RestoreState {
  /** The attempt waits for a second factor. */
  readonly factorStep: boolean;
  readonly busy: boolean;
  readonly error: PanelMessage;
  /** Bumped whenever the passwords and the code must be emptied. */
  readonly clearCount: number;
  /**
   * Bumped when the phrase and passphrase must go too: when the user cancels.
   * A refusal keeps them, so that the user can correct a word and try again.
   */
  readonly phraseClearCount: number;
  /** Bumped with each failure shown, so that the panel can put the focus on it. */
  readonly failureCount: number;
  /** The error shown is the core's refusal of the phrase: the phrase field is what to correct. */
  readonly phraseRefused: boolean;
}

const INITIAL: RestoreState = {
  factorStep: false,
  busy: false,
  error: "",
  clearCount: 0,
  phraseClearCount: 0,
  failureCount: 0,
  phraseRefused: false,
};

export class RestoreFlow {
  #state: RestoreState = INITIAL;
  readonly #listeners = new ListenerSet();
  #pending: RestorePreparation | null = null;
  #running = false;
  #disposed = false;

  constructor(private readonly deps: RestoreDeps) {}

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);

  readonly getSnapshot = (): RestoreState => this.#state;

  #set(change: Partial<RestoreState>): void {
    if (this.#disposed) {
      return;
    }
    this.#state = { ...this.#state, ...change };
    this.#listeners.notify();
  }

  /** One operation at a time; a failure cancels the attempt first, then shows. */
  async #guarded(operation: () => Promise<void>): Promise<void> {
    if (this.#running || this.#disposed) {
      return;
    }
    this.#running = true;
    this.#set({ busy: true, error: "", phraseRefused: false });
    try {
      await operation();
    } catch (failure) {
      await this.#cancelStep(false).catch(() => undefined);
      const { message, phraseRefused } = restoreFailure(failure, this.deps.phraseRefusedText);
      this.#set({ error: message, failureCount: this.#state.failureCount + 1, phraseRefused });
    } finally {
      this.#running = false;
      this.#set({ busy: false });
    }
  }

  /** "Continue securely": `clearPasswords` runs once the preparation has started. */
  prepare(form: RestoreForm, clearPasswords: () => void): Promise<void> {
    // A word the list lacks is named by the form; the core would only refuse
    // the phrase, and the passwords typed would be gone.
    if (!isNewPasswordReady(form.password, form.confirmation) || firstUnknownWord(form.phrase, true) !== undefined) {
      return Promise.resolve();
    }
    return this.#guarded(async () => {
      // The core reads lower-case words only; the phrase is not sent as typed.
      const preparing = this.deps.prepareRestore(
        form.phrase.trim().toLowerCase(),
        form.password,
        form.walletName,
        form.passphrase,
        form.confirmation,
      );
      clearPasswords();
      const preparation = await preparing;
      if (this.#disposed) {
        void this.deps.cancelRestore(preparation.attemptId).catch(() => undefined);
        return;
      }
      this.#pending = preparation;
      this.#set({ clearCount: this.#state.clearCount + 1 });
      await this.#authorize(preparation, undefined);
    });
  }

  /** "Verify and restore" with the trimmed code; backup codes go in upper case. */
  verifyCode(code: string, backup: boolean): Promise<void> {
    const pending = this.#pending;
    if (pending === null || !isCodeReady(code, backup)) {
      return Promise.resolve();
    }
    const trimmed = code.trim();
    const factor: RestoreFactor = backup ? { backupCode: trimmed.toUpperCase() } : { totpCode: trimmed };
    return this.#guarded(() => this.#authorize(pending, factor));
  }

  /** "Cancel restoration". */
  cancel(): Promise<void> {
    return this.#guarded(() => this.#cancelStep(true));
  }

  async #authorize(attempt: RestorePreparation, factor: RestoreFactor | undefined): Promise<void> {
    const reply = await this.deps.authorize(attempt.request, attempt.proof, factor);
    if (this.#disposed || this.#pending !== attempt) {
      return;
    }
    switch (reply.status) {
      case "MFA_REQUIRED":
        this.#set({ factorStep: true });
        return;
      case "MFA_REJECTED":
        this.#set({ error: englishSentence(MFA_REJECTED_TEXT), clearCount: this.#state.clearCount + 1 });
        return;
      case "MFA_LOCKED":
        this.#set({ error: englishSentence(MFA_LOCKED_TEXT), clearCount: this.#state.clearCount + 1 });
        return;
      default:
        break;
    }
    const { payloadBase64, signatureBase64 } = reply;
    if (reply.status !== "APPROVED" || payloadBase64 === undefined || signatureBase64 === undefined) {
      throw new Error(NOT_AUTHORISED);
    }
    // A grant whose completion proof the core would refuse to sign must not
    // be committed: the wallet would be stored with no way to finish.
    if (!completionProofFits(payloadBase64, signatureBase64)) {
      throw new Error(NOT_AUTHORISED);
    }
    await this.#finalize(attempt, payloadBase64, signatureBase64);
  }

  async #finalize(attempt: RestorePreparation, payloadBase64: string, signatureBase64: string): Promise<void> {
    this.deps.onFinalizingChange(true);
    try {
      const stored = await this.deps.commitRestore(attempt.attemptId, payloadBase64, signatureBase64);
      this.#pending = null;
      this.deps.onCommitted();
      try {
        await this.deps.complete(stored, attempt.request, payloadBase64, signatureBase64);
      } catch {
        this.deps.resetSession();
        const unlocked = await this.deps.publicInfo().catch(() => null);
        if (unlocked?.wallet_id === stored.wallet_id) {
          await this.deps.lock().catch(() => undefined);
        }
        throw new Error(COMPLETION_FAILED_TEXT);
      }
      this.#set({ factorStep: false });
      // The new session makes the gates check access afresh, which may have
      // shown the set-up screen anew and removed this panel meanwhile; the
      // restored wallet is signed in all the same, so it is entered.
      this.deps.onRestored();
    } finally {
      this.deps.onFinalizingChange(false);
    }
  }

  async #cancelStep(clearPhrase: boolean): Promise<void> {
    const attempt = this.#pending;
    this.#pending = null;
    if (attempt !== null) {
      await this.deps.cancelRestore(attempt.attemptId);
    }
    this.#set({
      factorStep: false,
      error: "",
      clearCount: this.#state.clearCount + 1,
      phraseClearCount: this.#state.phraseClearCount + (clearPhrase ? 1 : 0),
    });
  }

  /** The panel is gone: a pending attempt is cancelled natively. */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    this.#disposed = true;
    const attempt = this.#pending;
    this.#pending = null;
    if (attempt !== null) {
      void this.deps.cancelRestore(attempt.attemptId).catch(() => undefined);
    }
  }
}
