// Asks the desktop program whether a newer signed release exists: once at
// start, every 30 minutes while the window is visible, and when the user
// asks. Plain TypeScript, so tests drive it with fake timers and no DOM.
import type { TrustedUpdateInfo } from "../native/native-wallet";
import { invokeNative, isDesktopShell, readAppVersion } from "../native/native-wallet";
import { ListenerSet } from "../shared/listener-set";
import type { IntervalTimers } from "../shared/timers";
import { every, pageTimers } from "../shared/timers";

export type UpdatePhase = "checking" | "available" | "current" | "error";

export interface UpdateState {
  /** The program's version as the page API reports it, "—" until then. */
  readonly installed: string;
  readonly available: TrustedUpdateInfo | null;
  readonly phase: UpdatePhase;
}

export const UNKNOWN_VERSION = "—";
export const UPDATE_CHECK_INTERVAL_MS = 1_800_000;

export const INITIAL_UPDATE_STATE: UpdateState = {
  installed: UNKNOWN_VERSION,
  available: null,
  phase: "checking",
};

export interface UpdateCheckerOptions {
  /** Whether the page runs inside the desktop program. */
  readonly inShell: () => boolean;
  /** The program's check: a newer release, null when there is none; rejects on failure. */
  readonly checkForUpdate: () => Promise<unknown>;
  readonly readVersion: () => Promise<unknown>;
  /** Whether the window is visible now; periodic checks skip hidden windows. */
  readonly isVisible: () => boolean;
  /** The page's timers unless given. */
  readonly timers?: IntervalTimers;
}

/**
 * The release the program announced, or null for "nothing newer". Anything
 * else is not an answer the interface can show, so it counts as a failure.
 */
function readAnswer(answer: unknown): TrustedUpdateInfo | null | undefined {
  if (answer === null) {
    return null;
  }
  if (typeof answer !== "object") {
    return undefined;
  }
  const { version, notes } = answer as { version?: unknown; notes?: unknown };
  if (typeof version !== "string" || version === "") {
    return undefined;
  }
  return { version, notes: typeof notes === "string" ? notes : null };
}

export class UpdateChecker {
  private state: UpdateState = INITIAL_UPDATE_STATE;
  private readonly listeners = new ListenerSet();
  private running = false;
  // Moves on when the checker stops, so answers of an earlier run are dropped.
  private generation = 0;

  constructor(private readonly options: UpdateCheckerOptions) {}

  readonly getSnapshot = (): UpdateState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    return this.listeners.add(listener);
  };

  /** Runs one check, unless one is running already. Never rejects. */
  readonly check = async (): Promise<void> => {
    if (this.running) {
      return;
    }
    this.running = true;
    const generation = this.generation;
    this.update({ phase: "checking" });
    let answer: TrustedUpdateInfo | null | undefined;
    if (this.options.inShell()) {
      try {
        answer = readAnswer(await this.options.checkForUpdate());
      } catch {
        answer = undefined;
      }
    }
    if (generation !== this.generation) {
      return;
    }
    this.running = false;
    if (answer === undefined) {
      this.update({ available: null, phase: "error" });
    } else if (answer === null) {
      this.update({ available: null, phase: "current" });
    } else {
      this.update({ available: answer, phase: "available" });
    }
  };

  /**
   * Reads the installed version, checks at once and then every 30 minutes
   * while the window is visible. Returns the function that stops it all.
   */
  start(): () => void {
    const generation = ++this.generation;
    this.running = false;
    if (this.options.inShell()) {
      this.options.readVersion().then(
        (version) => {
          if (generation === this.generation && typeof version === "string" && version !== "") {
            this.update({ installed: version });
          }
        },
        // The version stays unknown; nothing else depends on it.
        () => undefined,
      );
    }
    void this.check();
    const stop = every(this.options.timers ?? pageTimers, UPDATE_CHECK_INTERVAL_MS, () => {
      if (this.options.isVisible()) {
        void this.check();
      }
    });
    return () => {
      stop();
      if (generation === this.generation) {
        this.generation += 1;
        this.running = false;
      }
    };
  }

  private update(change: Partial<UpdateState>): void {
    this.state = { ...this.state, ...change };
    this.listeners.notify();
  }
}

/** A checker on the desktop program's own update check. */
export function createUpdateChecker(overrides: Partial<UpdateCheckerOptions> = {}): UpdateChecker {
  return new UpdateChecker({
    inShell: isDesktopShell,
    checkForUpdate: () => invokeNative("check_trusted_update", {}),
    readVersion: readAppVersion,
    isVisible: () => document.visibilityState === "visible",
    ...overrides,
  });
}
