// The security poller, running while the main layout is shown: notices a
// core that locked without telling the page, uploads the audit queue, and
// sends a slow activity signal of its own.
import type { NativeWallet } from "../native/native-wallet";
import { isDesktopShell, nativeWallet } from "../native/native-wallet";
import * as serviceSession from "../session/service-session";
import type { IntervalTimers } from "../shared/timers";
import { every, pageTimers } from "../shared/timers";
import { WALLET_SETUP_PATH } from "../shell/routes";
import type { ActivityTarget, VisibilitySource } from "./user-activity";
import { isUserActivity, listenAll } from "./user-activity";

export const SECURITY_STATUS_PERIOD_MS = 15_000;
export const AUDIT_UPLOAD_PERIOD_MS = 60_000;
/** A poller heartbeat goes only when more than this many wall-clock milliseconds have passed. */
export const POLLER_HEARTBEAT_INTERVAL_MS = 60_000;
/** How soon after the user's own input a scroll still counts as the user's. */
export const SCROLL_AFTER_INPUT_MS = 1_000;

const HEARTBEAT_EVENTS = ["click", "keydown", "scroll"] as const;
// The inputs a user scrolls with. A scroll event is made by the browser
// even when a script scrolled, so it counts only right after one of these.
const INPUT_EVENTS = ["pointerdown", "pointermove", "keydown", "wheel"] as const;

export interface SecurityPollerDeps {
  readonly target: ActivityTarget;
  readonly document: VisibilitySource;
  /** Milliseconds since the epoch. */
  readonly wallNow: () => number;
  readonly timers: IntervalTimers;
  readonly native: Pick<NativeWallet, "activityHeartbeat" | "status" | "publicInfo">;
  readonly session: Pick<
    typeof serviceSession,
    | "getDesktopSession"
    | "getWalletSessionIdentitySnapshot"
    | "resetDesktopSession"
    | "recordAuditEvent"
    | "uploadAuditEvents"
  >;
  readonly inDesktopShell: () => boolean;
  readonly navigate: (path: string) => void;
}

/** The page's own window, clock, timers, bridge and session. */
export function pageSecurityPollerDeps(navigate: (path: string) => void): SecurityPollerDeps {
  return {
    target: window,
    document,
    wallNow: () => Date.now(),
    timers: pageTimers,
    native: nativeWallet,
    session: serviceSession,
    inDesktopShell: isDesktopShell,
    navigate,
  };
}

export class SecurityPollerService {
  readonly #deps: SecurityPollerDeps;
  readonly #stops: (() => void)[] = [];
  #lastHeartbeat: number | null = null;
  #lastInput: number | null = null;
  #locking = false;
  #started = false;
  #disposed = false;

  constructor(deps: SecurityPollerDeps) {
    this.#deps = deps;
  }

  /** Starts the timers and listeners; does nothing outside the desktop program or after dispose. */
  start(): void {
    if (this.#started || this.#disposed || !this.#deps.inDesktopShell()) {
      return;
    }
    this.#started = true;
    const { timers, target } = this.#deps;
    this.#stops.push(
      every(timers, SECURITY_STATUS_PERIOD_MS, () => void this.#checkStatus()),
      every(timers, AUDIT_UPLOAD_PERIOD_MS, () => void this.#uploadAudit()),
      listenAll(target, ["online"], this.#onOnline, { passive: true }),
      listenAll(target, HEARTBEAT_EVENTS, this.#onActivity, { passive: true }),
      listenAll(target, INPUT_EVENTS, this.#onInput, { capture: true, passive: true }),
    );
  }

  /** Stops the timers and listeners; answers still on their way are dropped. */
  dispose(): void {
    if (this.#disposed) {
      return;
    }
    this.#disposed = true;
    for (const stop of this.#stops.splice(0)) {
      stop();
    }
  }

  async #checkStatus(): Promise<void> {
    const { native, session, navigate } = this.#deps;
    let state: string;
    try {
      ({ state } = await native.status());
    } catch {
      return;
    }
    // Unlocked and held cores need nothing from here.
    if (this.#disposed || state !== "LOCKED" || this.#locking) {
      return;
    }
    this.#locking = true;
    try {
      // A watch-only wallet is active with the core locked, as it always
      // is: the user watches it until they leave, nothing locked.
      if (await this.#watchOnlyActive()) {
        return;
      }
      try {
        const current = await session.getDesktopSession();
        if (this.#disposed) {
          return;
        }
        session.recordAuditEvent("WALLET_LOCKED", current.walletId);
      } catch {
        // Without a sign-in there is no wallet to record the lock for.
      }
      if (this.#disposed) {
        return;
      }
      session.resetDesktopSession();
      navigate(WALLET_SETUP_PATH);
    } finally {
      this.#locking = false;
    }
  }

  async #watchOnlyActive(): Promise<boolean> {
    const info = await this.#deps.native.publicInfo().catch(() => null);
    return info?.wallet_kind === "watch_only";
  }

  async #uploadAudit(): Promise<void> {
    const { session } = this.#deps;
    try {
      const current = await session.getDesktopSession();
      if (this.#disposed) {
        return;
      }
      await session.uploadAuditEvents(current.accessToken, current.walletId);
    } catch {
      // The queue keeps its events for the next tick.
    }
  }

  readonly #onOnline = (): void => {
    void this.#uploadAudit();
  };

  readonly #onInput = (event: Event): void => {
    if (event.isTrusted) {
      this.#lastInput = this.#deps.wallNow();
    }
  };

  readonly #onActivity = (event: Event): void => {
    const { document, session, wallNow, native } = this.#deps;
    if (!isUserActivity(event, document, session.getWalletSessionIdentitySnapshot)) {
      return;
    }
    const now = wallNow();
    if (
      event.type === "scroll" &&
      (this.#lastInput === null || now - this.#lastInput > SCROLL_AFTER_INPUT_MS)
    ) {
      return;
    }
    if (this.#lastHeartbeat !== null && now - this.#lastHeartbeat <= POLLER_HEARTBEAT_INTERVAL_MS) {
      return;
    }
    // The throttle counts from the send, whatever the answer.
    this.#lastHeartbeat = now;
    native.activityHeartbeat().catch(() => {});
  };
}
