// The idle-lock guard: tells the core about genuine user activity so its
// idle time restarts, and turns the core's idle lock into the idle dialog
// and the end of the service session. Lives for the whole page.
import type { Locale } from "../i18n";
import type { NativeWallet, SecurityChange } from "../native/native-wallet";
import { isDesktopShell, nativeWallet } from "../native/native-wallet";
import * as serviceSession from "../session/service-session";
import type { IdleLockTexts } from "./idle-lock-texts";
import { idleLockTexts } from "./idle-lock-texts";
import { WALLET_SETUP_PATH } from "../shell/routes";
import type { ActivityTarget, VisibilitySource } from "./user-activity";
import { isUserActivity, listenAll } from "./user-activity";
import { ListenerSet } from "../shared/listener-set";

/** At most one guard heartbeat per this many milliseconds of the monotonic clock. */
export const GUARD_HEARTBEAT_INTERVAL_MS = 1_000;

const ACTIVITY_EVENTS = ["pointerdown", "pointermove", "keydown", "wheel"] as const;

export interface IdleGuardDeps {
  readonly target: ActivityTarget;
  readonly document: VisibilitySource;
  /** Milliseconds on a clock that never goes back. */
  readonly monotonicNow: () => number;
  readonly native: Pick<NativeWallet, "activityHeartbeat" | "onSecurityChange">;
  readonly session: Pick<
    typeof serviceSession,
    "getWalletSessionIdentitySnapshot" | "resetDesktopSession"
  >;
  readonly inDesktopShell: () => boolean;
  readonly navigate: (path: string) => void;
  readonly locale: Locale;
}

/** The page's own window, clock, bridge and session, for everything but navigation and locale. */
export function pageIdleGuardDeps(navigate: (path: string) => void, locale: Locale): IdleGuardDeps {
  return {
    target: window,
    document,
    monotonicNow: () => performance.now(),
    native: nativeWallet,
    session: serviceSession,
    inDesktopShell: isDesktopShell,
    navigate,
    locale,
  };
}

export class IdleGuardService {
  readonly #deps: IdleGuardDeps;
  #locale: Locale;
  #dialog: IdleLockTexts | null = null;
  readonly #listeners = new ListenerSet();
  #lastHeartbeat: number | null = null;
  #removeActivityListeners: (() => void) | null = null;
  // Security-event subscriptions are numbered; only the one numbered
  // #acting answers events, and one still registering when a newer one
  // starts (or when the guard is disposed) is dropped as soon as it arrives.
  #subscriptionCount = 0;
  #acting = 0;
  #unsubscribe: (() => void) | null = null;
  #started = false;
  #disposed = false;

  constructor(deps: IdleGuardDeps) {
    this.#deps = deps;
    this.#locale = deps.locale;
  }

  /** Starts listening; does nothing outside the desktop program or after dispose. */
  start(): void {
    if (this.#started || this.#disposed || !this.#deps.inDesktopShell()) {
      return;
    }
    this.#started = true;
    this.#removeActivityListeners = listenAll(this.#deps.target, ACTIVITY_EVENTS, this.#onActivity, {
      capture: true,
      passive: true,
    });
    this.#subscribe();
  }

  /**
   * The locale whose texts the next idle dialog takes. A change renews the
   * security-event subscription; the old one answers until the new one is in place.
   */
  setLocale(locale: Locale): void {
    if (locale === this.#locale) {
      return;
    }
    this.#locale = locale;
    if (this.#started && !this.#disposed) {
      this.#subscribe();
    }
  }

  /** The idle dialog's texts while it is up, else null. */
  readonly getDialog = (): IdleLockTexts | null => this.#dialog;

  /** Calls `listener` whenever the dialog comes or goes; returns the remover. */
  readonly subscribe = (listener: () => void): (() => void) => {
    return this.#listeners.add(listener);
  };

  /** The dialog's button: back to wallet set-up, and the dialog goes. */
  acknowledge(): void {
    if (this.#dialog === null) {
      return;
    }
    this.#deps.navigate(WALLET_SETUP_PATH);
    this.#setDialog(null);
  }

  /** Removes the listeners and the subscription, including one still being registered. */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    this.#disposed = true;
    this.#removeActivityListeners?.();
    this.#removeActivityListeners = null;
    this.#acting = 0;
    this.#unsubscribe?.();
    this.#unsubscribe = null;
    this.#listeners.clear();
  }

  readonly #onActivity = (event: Event): void => {
    const { document, session, monotonicNow, native } = this.#deps;
    if (!isUserActivity(event, document, session.getWalletSessionIdentitySnapshot)) {
      return;
    }
    const now = monotonicNow();
    if (this.#lastHeartbeat !== null && now - this.#lastHeartbeat < GUARD_HEARTBEAT_INTERVAL_MS) {
      return;
    }
    // The throttle counts from the send, whatever the answer.
    this.#lastHeartbeat = now;
    native.activityHeartbeat().catch(() => {});
  };

  #subscribe(): void {
    const number = ++this.#subscriptionCount;
    this.#deps.native
      .onSecurityChange((payload) => {
        if (number === this.#acting) {
          this.#onSecurityChange(payload);
        }
      })
      .then(
        (unsubscribe) => {
          if (this.#disposed || number !== this.#subscriptionCount) {
            unsubscribe();
            return;
          }
          const previous = this.#unsubscribe;
          this.#unsubscribe = unsubscribe;
          this.#acting = number;
          previous?.();
        },
        // A subscription the program refused leaves the previous one in place.
        () => {},
      );
  }

  #onSecurityChange(payload: SecurityChange): void {
    // A plain lock is left to the screen that asked for it and to the
    // security poller; only the core's own idle lock is answered here.
    if (payload !== "IDLE_LOCKED") {
      return;
    }
    this.#setDialog(idleLockTexts(this.#locale));
    this.#deps.session.resetDesktopSession();
  }

  #setDialog(dialog: IdleLockTexts | null): void {
    this.#dialog = dialog;
    this.#listeners.notify();
  }
}
