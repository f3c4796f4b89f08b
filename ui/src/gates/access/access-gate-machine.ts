// The access gate's logic, free of React: which region record is shown,
// whether normal access is committed for the signed-in wallet, the periodic
// re-verification, the hold retry and the existing-wallet access check.
// Every check carries a generation; an answer that arrives after a newer
// check started, or for a sign-in the gate no longer holds, is dropped.
import { accessPresentationKey, bodyKeyForServiceCode } from "../../api/access-presentation";
import { failureText } from "../../shared/outside-text";
import type { AccessTextKey } from "../../api/access-texts";
import { subscribeRejectedApiSession } from "../../api/rejected-session";
import type { Locale } from "../../i18n/locales";
import { DEFAULT_LOCALE } from "../../i18n/locales";
import type { LocaleStorage } from "../../i18n/stored-locale";
import type { PublicWalletInfo } from "../../native/native-wallet";
import { writeHoldLocale } from "../hold/hold-locale";
import type { RegionCheck } from "../region/region-check";
import type { RegionRecord } from "../region/region-record";
import { DENIAL_RECORD } from "../region/region-record";
import { serviceErrorCode } from "../../api/service-code";
import type { DesktopSession, GateSessionPort } from "../session-port";
import { AUTHENTICATOR_SETUP_PATH, WALLET_SETUP_PATH } from "../../shell/routes";
import { withTimeLimit } from "../../shared/time-limit";
import type { TimerHandle, Timers } from "../../shared/timers";
import { pageTimers } from "../../shared/timers";
import { ListenerSet } from "../../shared/listener-set";

export const VERIFY_INTERVAL_MS = 15_000;
export const HOLD_RETRY_INTERVAL_MS = 60_000;
export const PUBLIC_INFO_LIMIT_MS = 15_000;
export const SIGN_IN_LIMIT_MS = 60_000;
export const REGION_STEP_LIMIT_MS = 15_000;

export const ACCESS_NOT_CONFIRMED = "Wallet access not confirmed";
export const EXISTING_CHECK_SUPERSEDED = "Wallet access changed. Select the wallet again and retry.";
export const EXISTING_SESSION_CHANGED = "The authenticated session changed. Retry existing-wallet access.";
export const EXISTING_GENERATION_MOVED = "The wallet or session changed during verification.";
export const EXISTING_COMMIT_REFUSED = "The wallet or session changed. Verify access again.";

/** The message under the denial screen's text: an access text key, or none. */
export type AccessMessage = AccessTextKey | "";

export type ExistingWalletAnswer = "checked" | "denied" | "mfa-required";

export interface AccessGateSnapshot {
  /** The record shown; null until the first check answers, and after a change of wallet. */
  readonly record: RegionRecord | null;
  readonly checking: boolean;
  readonly message: AccessMessage;
  readonly optionsOpen: boolean;
  /** The user chose to manage wallets from the hold screen. */
  readonly manageChoice: boolean;
  /** An existing-wallet access check is running. */
  readonly existingBusy: boolean;
  /** The held wallet identity the sign-in manager reports, or null. */
  readonly hold: string | null;
  /** The sign-in the gate holds. */
  readonly signIn: DesktopSession | null;
  /** The last commit granted normal access, and nothing withdrew it since. */
  readonly accessGranted: boolean;
  /** The last commit was made for the sign-in the gate holds now. */
  readonly committedForSignIn: boolean;
  readonly permissionKey: number;
}

export interface AccessGateDeps {
  readonly session: GateSessionPort;
  readonly checkRegion: RegionCheck;
  /** The unlocked wallet's public summary (the bridge's `publicInfo`). */
  readonly readPublicInfo: () => Promise<PublicWalletInfo>;
  readonly navigate: (path: string) => void;
  readonly storage: LocaleStorage | null;
  /** Where "online" and "focus" are heard; none in tests that do not need them. */
  readonly windowEvents?: Pick<EventTarget, "addEventListener" | "removeEventListener"> | null;
  readonly subscribeRejected?: (listener: (token: string) => void) => () => void;
  readonly timers?: Timers;
}

const INITIAL: AccessGateSnapshot = {
  record: null,
  checking: false,
  message: "",
  optionsOpen: false,
  manageChoice: false,
  existingBusy: false,
  hold: null,
  signIn: null,
  accessGranted: false,
  committedForSignIn: false,
  permissionKey: 0,
};

/** Whether two sign-ins are the same fully verified wallet on the same device. */
function sameVerifiedWallet(a: DesktopSession | null, b: DesktopSession | null): boolean {
  return (
    a !== null &&
    b !== null &&
    a.mfaComplete &&
    b.mfaComplete &&
    a.walletId === b.walletId &&
    a.deviceId === b.deviceId &&
    a.local.wallet_id === b.local.wallet_id &&
    a.local.wallet_identity_public_key === b.local.wallet_identity_public_key &&
    a.local.device_public_key === b.local.device_public_key
  );
}

function sameLocalWallet(a: PublicWalletInfo, b: PublicWalletInfo): boolean {
  return (
    a.wallet_id === b.wallet_id &&
    a.wallet_kind === b.wallet_kind &&
    a.wallet_identity_public_key === b.wallet_identity_public_key &&
    a.device_public_key === b.device_public_key
  );
}

export class AccessGateController {
  readonly #deps: AccessGateDeps;
  readonly #timers: Timers;
  #snapshot: AccessGateSnapshot = INITIAL;
  readonly #listeners = new ListenerSet();

  #running = false;
  #generation = 0;
  /** The sign-in the last commit was for; undefined when nothing is committed. */
  #committedSignIn: DesktopSession | null | undefined = undefined;
  /**
   * The token of the sign-in dropped for none in this turn. The sign-in manager
   * hears a rejected token before the gate and announces "no sign-in" first; the
   * rejection the gate hears next, in the same turn, is about the sign-in it held.
   * A later rejection of that token (a request still in flight) means nothing.
   */
  #droppedToken: string | null = null;
  #recheckNeeded = false;
  #verifying = false;
  #holdRetrying = false;
  #locale: Locale = DEFAULT_LOCALE;
  #verifyTimer: TimerHandle | undefined;
  #holdRetryTimer: TimerHandle | undefined;
  #teardown: (() => void)[] = [];

  constructor(deps: AccessGateDeps) {
    this.#deps = deps;
    this.#timers = deps.timers ?? pageTimers;
  }

  // --- store ---------------------------------------------------------------

  readonly subscribe = (listener: () => void): (() => void) => {
    return this.#listeners.add(listener);
  };

  readonly getSnapshot = (): AccessGateSnapshot => this.#snapshot;

  #set(changes: Partial<AccessGateSnapshot>): void {
    const next = { ...this.#snapshot, ...changes };
    next.committedForSignIn = this.#committedSignIn !== undefined && this.#committedSignIn === next.signIn;
    this.#snapshot = next;
    this.#listeners.notify();
  }

  // --- lifecycle -------------------------------------------------------------

  start(): void {
    if (this.#running) {
      return;
    }
    this.#running = true;
    const { session } = this.#deps;
    const subscribeRejected = this.#deps.subscribeRejected ?? subscribeRejectedApiSession;
    this.#teardown = [
      session.subscribeDesktopSession((next) => this.#onSignIn(next)),
      session.subscribeWalletHold((held) => this.#onHold(held)),
      subscribeRejected((token) => this.#onRejectedToken(token)),
    ];
    const events = this.#deps.windowEvents;
    if (events) {
      const verify = () => void this.verifyNow();
      events.addEventListener("online", verify);
      events.addEventListener("focus", verify);
      this.#teardown.push(() => {
        events.removeEventListener("online", verify);
        events.removeEventListener("focus", verify);
      });
    }
    this.#set({ hold: session.getWalletHoldSnapshot() });
    this.#syncHoldRetryTimer();
    this.#requestRegionCheck();
  }

  dispose(): void {
    if (!this.#running) {
      return;
    }
    this.#running = false;
    this.#generation += 1;
    for (const undo of this.#teardown) {
      undo();
    }
    this.#teardown = [];
    this.#stopVerifyTimer();
    this.#stopHoldRetryTimer();
  }

  // --- committed access ---------------------------------------------------

  #withdraw(): void {
    this.#committedSignIn = undefined;
    this.#set({ accessGranted: false, permissionKey: this.#snapshot.permissionKey + 1 });
  }

  /** Commits `record` for `signIn`; refused unless it is the held sign-in and no hold is shown. */
  #commit(record: RegionRecord, signIn: DesktopSession | null): boolean {
    if (signIn !== this.#snapshot.signIn || this.#snapshot.hold !== null) {
      return false;
    }
    const renewed = this.#committedSignIn !== undefined && this.#snapshot.accessGranted;
    this.#committedSignIn = signIn;
    const accessGranted = record.normalAccess && (signIn === null || signIn.mfaComplete);
    // Access granted again to a renewed sign-in of the same wallet is no
    // change of access: the screens that act on it are not re-created.
    const unchanged = renewed && accessGranted;
    this.#set({
      accessGranted,
      permissionKey: unchanged ? this.#snapshot.permissionKey : this.#snapshot.permissionKey + 1,
    });
    return true;
  }

  /** Evaluated at the moment of the call, for screens about to act on access. */
  readonly isNormalAccessCurrent = (): boolean => {
    const { signIn, accessGranted, hold } = this.#snapshot;
    return (
      accessGranted &&
      signIn !== null &&
      this.#committedSignIn === signIn &&
      signIn.mfaComplete &&
      hold === null
    );
  };

  // --- sign-in and hold changes --------------------------------------------

  #onSignIn(next: DesktopSession | null): void {
    const held = this.#snapshot.signIn;
    if (next === held) {
      return;
    }
    if (next !== null && this.#isRenewal(held, next)) {
      this.#renewTo(next);
      return;
    }
    this.#withdraw();
    const dropped = next === null ? (held?.accessToken ?? null) : null;
    this.#droppedToken = dropped;
    if (dropped !== null) {
      queueMicrotask(() => {
        if (this.#droppedToken === dropped) {
          this.#droppedToken = null;
        }
      });
    }
    const forget = !sameVerifiedWallet(held, next);
    this.#set({ signIn: next, ...(forget ? { record: null } : {}) });
    if (next === null) {
      this.#generation += 1;
    }
    this.#syncVerifyTimer();
    this.#storeHoldLocale();
    this.#requestRegionCheck();
  }

  /**
   * Whether `next` renews the sign-in whose access is committed and shown:
   * the same fully signed-in wallet and device, with no hold and no
   * existing-wallet check running.
   */
  #isRenewal(held: DesktopSession | null, next: DesktopSession): boolean {
    const { accessGranted, hold, existingBusy } = this.#snapshot;
    return (
      held !== null &&
      this.#committedSignIn === held &&
      accessGranted &&
      hold === null &&
      !existingBusy &&
      sameVerifiedWallet(held, next)
    );
  }

  /**
   * Holds the renewed sign-in and confirms it in the background: the screens
   * stay shown (access stays committed to the old sign-in, so
   * `isNormalAccessCurrent` answers false until the new one is confirmed),
   * and only a failed confirmation withdraws access.
   */
  #renewTo(next: DesktopSession): void {
    this.#set({ signIn: next });
    this.#syncVerifyTimer();
    this.#storeHoldLocale();
    if (this.#running) {
      void this.#runRegionCheck(true);
    }
  }

  #onHold(held: string | null): void {
    if (held === this.#snapshot.hold) {
      return;
    }
    this.#set({ hold: held, manageChoice: false });
    this.#syncHoldRetryTimer();
    this.#storeHoldLocale();
  }

  #onRejectedToken(token: string): void {
    const held = this.#snapshot.signIn;
    const heldToken = held === null ? this.#droppedToken : held.accessToken;
    if (heldToken === null || heldToken !== token || this.#deps.session.isRenewingDesktopSession(token)) {
      return;
    }
    this.#droppedToken = null;
    this.#withdraw();
    // Also discards the tokenless check the dropped sign-in started.
    this.#generation += 1;
    this.#set({ signIn: null, record: DENIAL_RECORD, message: "authBody", checking: false });
    this.#syncVerifyTimer();
  }

  /** The interface's locale, remembered for the hold screen of the signed-in wallet. */
  setLocale(locale: Locale): void {
    if (locale === this.#locale) {
      return;
    }
    this.#locale = locale;
    this.#storeHoldLocale();
  }

  #storeHoldLocale(): void {
    const { signIn, hold } = this.#snapshot;
    if (this.#running && signIn?.mfaComplete && hold === null) {
      writeHoldLocale(this.#deps.storage, signIn.local.wallet_identity_public_key, this.#locale);
    }
  }

  // --- region check --------------------------------------------------------

  #requestRegionCheck(): void {
    if (this.#running && !this.#snapshot.existingBusy) {
      void this.#runRegionCheck();
    }
  }

  /** The region check; `renewal` runs it in the background for a renewed sign-in (see #renewTo). */
  async #runRegionCheck(renewal = false): Promise<void> {
    const generation = ++this.#generation;
    const signIn = this.#snapshot.signIn;
    if (!renewal) {
      this.#withdraw();
      this.#set({ checking: true });
    }
    try {
      if (signIn?.mfaComplete) {
        const confirmed = await this.#deps.session.verifyCurrentWalletAccess(signIn);
        if (generation !== this.#generation) {
          return;
        }
        if (!confirmed) {
          throw new Error(ACCESS_NOT_CONFIRMED);
        }
      }
      const record = await this.#deps.checkRegion(signIn?.accessToken);
      if (generation !== this.#generation) {
        return;
      }
      if (!this.#commit(record, signIn)) {
        // Only a shown hold settles it; otherwise a newer check is on its way.
        this.#withdraw();
        this.#set({ record: DENIAL_RECORD, checking: this.#snapshot.hold === null });
        return;
      }
      const trusted = signIn === null || signIn.mfaComplete;
      this.#set({ record: trusted ? record : DENIAL_RECORD, checking: false });
      if (this.#snapshot.optionsOpen && signIn?.mfaComplete && this.#snapshot.accessGranted) {
        this.#set({ optionsOpen: false });
        this.#deps.navigate("/");
      }
    } catch {
      if (generation !== this.#generation) {
        return;
      }
      this.#withdraw();
      this.#recheckNeeded = true;
      this.#set({ record: DENIAL_RECORD, checking: false });
    }
  }

  /** The denial screen's "Try again". */
  readonly retry = (): void => {
    this.#set({ message: "" });
    this.#requestRegionCheck();
  };

  readonly toggleOptions = (): void => {
    this.#set({ optionsOpen: !this.#snapshot.optionsOpen });
  };

  // --- periodic verification ----------------------------------------------

  #syncVerifyTimer(): void {
    this.#stopVerifyTimer();
    if (this.#running && this.#snapshot.signIn?.mfaComplete) {
      this.#verifyTimer = this.#timers.setInterval(() => void this.verifyNow(), VERIFY_INTERVAL_MS);
    }
  }

  #stopVerifyTimer(): void {
    if (this.#verifyTimer !== undefined) {
      this.#timers.clearInterval(this.#verifyTimer);
      this.#verifyTimer = undefined;
    }
  }

  /** One verification of the held, fully signed-in wallet (the timer, "online" and "focus"). */
  async verifyNow(): Promise<void> {
    const signIn = this.#snapshot.signIn;
    if (this.#verifying || !this.#running || !signIn?.mfaComplete) {
      return;
    }
    this.#verifying = true;
    let confirmed = false;
    try {
      confirmed = await this.#deps.session.verifyCurrentWalletAccess(signIn);
    } catch {
      confirmed = false;
    } finally {
      this.#verifying = false;
    }
    if (!this.#running || this.#snapshot.signIn !== signIn) {
      return;
    }
    if (!confirmed) {
      this.#withdraw();
      this.#recheckNeeded = true;
      this.#set({ record: DENIAL_RECORD });
    } else if (this.#recheckNeeded) {
      this.#recheckNeeded = false;
      this.#requestRegionCheck();
    }
  }

  // --- security hold ------------------------------------------------------

  #syncHoldRetryTimer(): void {
    const wanted = this.#running && this.#snapshot.hold !== null && !this.#snapshot.manageChoice;
    if (wanted && this.#holdRetryTimer === undefined) {
      this.#holdRetryTimer = this.#timers.setInterval(() => void this.holdRetry(), HOLD_RETRY_INTERVAL_MS);
    } else if (!wanted) {
      this.#stopHoldRetryTimer();
    }
  }

  #stopHoldRetryTimer(): void {
    if (this.#holdRetryTimer !== undefined) {
      this.#timers.clearInterval(this.#holdRetryTimer);
      this.#holdRetryTimer = undefined;
    }
  }

  /** Signs in afresh to learn whether the hold is still in place. */
  readonly holdRetry = async (): Promise<void> => {
    if (this.#holdRetrying || this.#snapshot.hold === null) {
      return;
    }
    this.#holdRetrying = true;
    const { session } = this.#deps;
    try {
      session.resetDesktopSession();
      await session.getDesktopSession();
      if (this.#running && session.getWalletHoldSnapshot() === null) {
        this.#set({ manageChoice: false });
        this.#syncHoldRetryTimer();
      }
    } catch (error) {
      if (this.#running && serviceErrorCode(error) === "TOTP_REQUIRED") {
        this.#set({ manageChoice: true, optionsOpen: true });
        this.#syncHoldRetryTimer();
        this.#deps.navigate(AUTHENTICATOR_SETUP_PATH);
      }
      // Anything else leaves the hold as it is; the next retry asks again.
    } finally {
      this.#holdRetrying = false;
    }
  };

  /** The hold screen's "Manage native wallet vault". */
  readonly manageWallets = (): void => {
    this.#withdraw();
    this.#set({ manageChoice: true, optionsOpen: true });
    this.#syncHoldRetryTimer();
    this.#deps.navigate(WALLET_SETUP_PATH);
  };

  // --- existing-wallet access check --------------------------------------

  /**
   * Enters the wallet unlocked from behind the gate: confirms that the
   * unlocked wallet, the sign-in and the service agree, then commits the
   * region record for that sign-in.
   */
  readonly enterExistingWallet = async (): Promise<ExistingWalletAnswer> => {
    if (this.#snapshot.existingBusy) {
      return "denied";
    }
    const generation = ++this.#generation;
    const current = () => this.#running && generation === this.#generation;
    this.#set({ existingBusy: true });
    this.#withdraw();
    this.#set({ record: DENIAL_RECORD });

    const step = async <T>(work: () => Promise<T>, limitMs: number): Promise<T> => {
      this.#set({ message: "checking" });
      if (!current()) {
        throw new Error(EXISTING_CHECK_SUPERSEDED);
      }
      const value = await withTimeLimit(
        { ms: limitMs, timers: this.#timers, error: () => new Error("timeout") },
        () =>
          work().catch((error: unknown) => {
            // The program refuses with plain strings; they travel on as errors with that text.
            throw error instanceof Error ? error : new Error(failureText(error));
          }),
      );
      if (!current()) {
        throw new Error(EXISTING_CHECK_SUPERSEDED);
      }
      return value;
    };

    const { session, readPublicInfo, checkRegion } = this.#deps;
    try {
      const unlocked = await step(readPublicInfo, PUBLIC_INFO_LIMIT_MS);
      const signIn = await step(() => session.getDesktopSession(), SIGN_IN_LIMIT_MS);
      if (
        !signIn.accessToken ||
        !signIn.walletId ||
        unlocked.wallet_kind !== "full" ||
        signIn.local.wallet_kind !== "full" ||
        !sameLocalWallet(unlocked, signIn.local)
      ) {
        throw new Error("identity mismatch");
      }
      if (!signIn.mfaComplete) {
        this.#set({ message: "mfa" });
        return "mfa-required";
      }
      const record = await step(async () => {
        const again = await session.getDesktopSession();
        if (again.accessToken !== signIn.accessToken || !(await session.verifyCurrentWalletAccess(signIn))) {
          throw new Error(ACCESS_NOT_CONFIRMED);
        }
        return checkRegion(signIn.accessToken);
      }, REGION_STEP_LIMIT_MS);
      const after = await step(readPublicInfo, PUBLIC_INFO_LIMIT_MS);
      if (!sameLocalWallet(unlocked, after)) {
        throw new Error("identity changed");
      }

      const held = this.#snapshot.signIn;
      if (held !== null && held.accessToken !== signIn.accessToken) {
        throw new Error(EXISTING_SESSION_CHANGED);
      }
      if (!current()) {
        throw new Error(EXISTING_GENERATION_MOVED);
      }
      if (held === null) {
        this.#set({ signIn });
        this.#syncVerifyTimer();
        this.#storeHoldLocale();
      }
      if (!this.#commit(record, signIn)) {
        throw new Error(EXISTING_COMMIT_REFUSED);
      }
      this.#set({
        record,
        message: record.normalAccess ? "" : bodyKeyForServiceCode(record.code ?? ""),
      });
      if (!record.normalAccess) {
        return "denied";
      }
      this.#set({ optionsOpen: false });
      this.#deps.navigate("/");
      return "checked";
    } catch (error) {
      const code = serviceErrorCode(error);
      if ((code === "TOTP_REQUIRED" || code === "MFA_REQUIRED") && current()) {
        this.#set({ message: "mfa" });
        return "mfa-required";
      }
      this.#set({ message: current() ? accessPresentationKey(error) : "authBody" });
      return "denied";
    } finally {
      this.#set({ existingBusy: false, ...(current() ? { checking: false } : {}) });
    }
  };
}
