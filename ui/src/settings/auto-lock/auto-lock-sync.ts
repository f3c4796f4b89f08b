// Keeps the native core's auto-lock policy in step with the wallet's saved
// choice. The core takes "never" only inside a policy the service signed for
// its one-use nonce, so a saved "never" is re-applied through that exchange;
// synchronisations run one at a time, and a generation counter cancels every
// one that has not finished.
import type { SignedStatementReply } from "../../api/schemas/second-factor";
import type { AutoLockPolicy, SecurityStatus } from "../../native/native-wallet";
import type { DesktopSession } from "../../session/service-session";

export const SIGNED_POLICY_TIMEOUT_MS = 5000;
export const NEVER_NOT_APPLIED_WARNING = "[AUTO_LOCK_DEV] Saved Never policy not applied; timed protection retained.";
export const FULL_SESSION_REQUIRED = "Full session required";
export const SESSION_CHANGED = "Session changed";

export interface AutoLockSyncPorts {
  readonly native: {
    status(): Promise<Pick<SecurityStatus, "auto_lock_policy">>;
    beginAutoLockPolicySync(): Promise<string>;
    applySignedAutoLockPolicy(payload: string, signature: string): Promise<unknown>;
    setAutoLockPolicy(policy: AutoLockPolicy): Promise<unknown>;
  };
  readonly signedPolicy: (token: string, nonce: string, signal: AbortSignal) => Promise<SignedStatementReply>;
  readonly getDesktopSession: () => Promise<DesktopSession>;
  /** The fully signed-in wallet's server id, or null. */
  readonly signedInWallet: () => string | null;
  readonly setTimeout: (callback: () => void, ms: number) => unknown;
  readonly clearTimeout: (handle: unknown) => void;
  readonly warn: (message: string) => void;
}

export class AutoLockPolicySync {
  #generation = 0;
  #chain: Promise<unknown> = Promise.resolve();
  #inFlight: { walletId: string; generation: number; run: Promise<void> } | null = null;
  readonly #listeners = new Set<() => void>();

  constructor(private readonly ports: AutoLockSyncPorts) {}

  get generation(): number {
    return this.#generation;
  }

  /**
   * Applies the service's signed policy for the session's wallet, queued
   * behind the previous synchronisation. Fails once the generation moves on,
   * `current` stops holding, or the signed-in wallet is no longer the session's.
   */
  syncSignedAutoLockPolicy(session: DesktopSession, current: () => boolean): Promise<void> {
    const generation = this.#generation;
    const run = this.#chain.then(
      () => this.#sync(session, generation, current),
      () => this.#sync(session, generation, current),
    );
    this.#chain = run.catch(() => undefined);
    return run;
  }

  async #sync(session: DesktopSession, generation: number, current: () => boolean): Promise<void> {
    const valid = () =>
      this.#generation === generation && current() && this.ports.signedInWallet() === session.walletId;
    const controller = new AbortController();
    let timer: unknown;
    try {
      if (!session.mfaComplete || !valid()) {
        throw new Error(FULL_SESSION_REQUIRED);
      }
      const nonce = await this.ports.native.beginAutoLockPolicySync();
      if (!valid()) {
        throw new Error(SESSION_CHANGED);
      }
      timer = this.ports.setTimeout(() => controller.abort(), SIGNED_POLICY_TIMEOUT_MS);
      const reply = await this.ports.signedPolicy(session.accessToken, nonce, controller.signal);
      if (!valid()) {
        throw new Error(SESSION_CHANGED);
      }
      await this.ports.native.applySignedAutoLockPolicy(reply.payload, reply.signature);
      if (!valid()) {
        throw new Error(SESSION_CHANGED);
      }
    } finally {
      if (timer !== undefined) {
        this.ports.clearTimeout(timer);
      }
      this.#tell();
    }
  }

  /** Re-applies a saved "never" for the signed-in wallet unless the core has it already; never fails. */
  syncSavedNeverPolicy(walletId: string): Promise<void> {
    const generation = this.#generation;
    const inFlight = this.#inFlight;
    if (inFlight !== null && inFlight.walletId === walletId && inFlight.generation === generation) {
      return inFlight.run;
    }
    const entry = { walletId, generation, run: Promise.resolve() };
    entry.run = this.#syncSavedNever(walletId, generation).finally(() => {
      if (this.#inFlight === entry) {
        this.#inFlight = null;
      }
    });
    this.#inFlight = entry;
    return entry.run;
  }

  async #syncSavedNever(walletId: string, generation: number): Promise<void> {
    try {
      if (this.ports.signedInWallet() !== walletId) {
        return;
      }
      const status = await this.ports.native.status();
      if (status.auto_lock_policy === "never") {
        return;
      }
      const session = await this.ports.getDesktopSession();
      if (this.#generation !== generation || this.ports.signedInWallet() !== walletId) {
        return;
      }
      await this.syncSignedAutoLockPolicy(session, () => this.#generation === generation);
    } catch {
      this.ports.warn(NEVER_NOT_APPLIED_WARNING);
    } finally {
      this.#tell();
    }
  }

  /** Cancels every synchronisation that has not finished. */
  cancelAutoLockPolicySync(): void {
    this.#generation += 1;
    this.#inFlight = null;
  }

  /** Applies the saved choice: "never" through the signed policy, a timed one directly. */
  applyPreference(walletId: string, policy: AutoLockPolicy): Promise<void> {
    if (policy === "never") {
      return this.syncSavedNeverPolicy(walletId);
    }
    this.cancelAutoLockPolicySync();
    return this.ports.native.setAutoLockPolicy(policy).then(
      () => undefined,
      () => undefined,
    );
  }

  subscribeAutoLockPolicySync(listener: () => void): () => void {
    const entry = () => listener();
    this.#listeners.add(entry);
    return () => {
      this.#listeners.delete(entry);
    };
  }

  #tell(): void {
    for (const listener of [...this.#listeners]) {
      listener();
    }
  }
}
