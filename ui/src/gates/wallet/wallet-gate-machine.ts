// The wallet gate's logic, free of React: for each path it works out whether
// a wallet exists, is unlocked and is signed in with the wallet service, and
// where the user must go instead. Each run has a generation; a run that a
// newer one replaced, or one for another path, is dropped.
import { accessPresentationKey } from "../../api/access-presentation";
import type { AccessTextKey } from "../../api/access-texts";
import { failureText } from "../../shared/outside-text";
import type { PublicWalletInfo, SecurityStatus } from "../../native/native-wallet";
import { serviceErrorCode } from "../../api/service-code";
import type { GateSessionPort } from "../session-port";
import { isWalletSetupPath, WALLET_SETUP_PATH } from "../../shell/routes";
import { ListenerSet } from "../../shared/listener-set";

export type WalletGatePhase =
  | "no-wallet"
  | "setup"
  | "unlock-required"
  | "ready"
  | "security-hold"
  | "authenticator-required"
  | "authentication-failed"
  | "watch-only";

/**
 * The screens that have a view of their own for a watch-only wallet, which
 * is never unlocked and never signed in: the active watch-only wallet passes
 * to these, and only these. (Settings has nothing to set for one; its view
 * says why and leads back to the wallet list.)
 */
export const WATCH_ONLY_PATHS: ReadonlySet<string> = new Set(["/", "/receive", "/activity", "/send", "/settings"]);

function isWatchOnlyPath(path: string): boolean {
  const lower = path.toLowerCase();
  return WATCH_ONLY_PATHS.has(lower.length > 1 && lower.endsWith("/") ? lower.slice(0, -1) : lower);
}

export interface WalletGateResult {
  readonly done: boolean;
  /** The run found the desktop program. */
  readonly native: boolean;
  readonly hasWallets: boolean;
  readonly phase: WalletGatePhase;
  /** The failure's text, for "authentication-failed". */
  readonly authError: string;
  /** The access text key the failure is shown with, for "authentication-failed". */
  readonly presentationKey: AccessTextKey;
  /** The path the result was worked out for. */
  readonly checkedLocation: string;
  readonly generation: number;
}

export const INITIAL_WALLET_GATE_RESULT: WalletGateResult = {
  done: false,
  native: false,
  hasWallets: false,
  phase: "no-wallet",
  authError: "",
  presentationKey: "authBody",
  checkedLocation: "",
  generation: 0,
};

export interface WalletGateDeps {
  readonly isDesktop: () => boolean;
  readonly listWallets: () => Promise<PublicWalletInfo[]>;
  readonly securityStatus: () => Promise<SecurityStatus>;
  /** The active wallet's public summary; a watch-only wallet is active without being unlocked. */
  readonly publicInfo?: () => Promise<PublicWalletInfo>;
  readonly session: Pick<GateSessionPort, "getDesktopSession" | "resetDesktopSession" | "isWalletSecurityHold">;
  readonly navigate: (path: string) => void;
}

type Outcome = Pick<WalletGateResult, "native" | "hasWallets" | "phase"> &
  Partial<Pick<WalletGateResult, "authError" | "presentationKey">>;

/** The phases that keep the user from every screen but wallet set-up. */
const SENT_TO_SETUP: ReadonlySet<WalletGatePhase> = new Set<WalletGatePhase>([
  "no-wallet",
  "unlock-required",
  "authenticator-required",
]);

/** Where a finished result for `path` sends the user, or null to stay. */
export function walletGateRedirect(result: WalletGateResult, path: string): string | null {
  if (!result.done || result.checkedLocation !== path || isWalletSetupPath(path)) {
    return null;
  }
  return !result.native || SENT_TO_SETUP.has(result.phase) ? WALLET_SETUP_PATH : null;
}

export type WalletGateView = "children" | "spinner" | "security-hold" | "authentication-failed";

/** What the gate shows for `path` with `result`. */
export function walletGateView(result: WalletGateResult, path: string): WalletGateView {
  if (!result.done || result.checkedLocation !== path) {
    return "spinner";
  }
  if (isWalletSetupPath(path)) {
    return "children";
  }
  if (result.phase === "security-hold" || result.phase === "authentication-failed") {
    return result.phase;
  }
  const blocked =
    !result.native ||
    !result.hasWallets ||
    result.phase === "unlock-required" ||
    result.phase === "authenticator-required";
  return blocked ? "spinner" : "children";
}

function signInFailure(error: unknown, isHold: (error: unknown) => boolean): Outcome {
  const found = { native: true, hasWallets: true } as const;
  if (isHold(error)) {
    return { ...found, phase: "security-hold" };
  }
  const text = failureText(error);
  if (text.trim().toLowerCase().includes("wallet is locked")) {
    return { ...found, phase: "unlock-required" };
  }
  if (serviceErrorCode(error) === "TOTP_REQUIRED") {
    return { ...found, phase: "authenticator-required" };
  }
  return {
    ...found,
    phase: "authentication-failed",
    authError: text,
    presentationKey: accessPresentationKey(error),
  };
}

export class WalletGateController {
  readonly #deps: WalletGateDeps;
  #result: WalletGateResult = INITIAL_WALLET_GATE_RESULT;
  readonly #listeners = new ListenerSet();
  #generation = 0;
  #path = "";

  constructor(deps: WalletGateDeps) {
    this.#deps = deps;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    return this.#listeners.add(listener);
  };

  readonly getSnapshot = (): WalletGateResult => this.#result;

  #publish(result: WalletGateResult): void {
    this.#result = result;
    this.#listeners.notify();
  }

  /** Works the result out afresh for `path`. */
  check(path: string): Promise<void> {
    this.#path = path;
    return this.#run(path);
  }

  /** "Try again": the same path once more. */
  readonly retry = (): void => {
    void this.#run(this.#path);
  };

  /** Drops every run in flight. */
  dispose(): void {
    this.#generation += 1;
  }

  async #run(path: string): Promise<void> {
    const generation = ++this.#generation;
    let outcome: Outcome;
    if (!this.#deps.isDesktop()) {
      outcome = { native: false, hasWallets: false, phase: "no-wallet" };
    } else {
      this.#publish({ ...this.#result, done: false });
      outcome = await this.#evaluate(path);
      if (generation !== this.#generation) {
        return;
      }
    }
    if (outcome.phase !== "ready" && outcome.phase !== "setup") {
      this.#deps.session.resetDesktopSession();
    }
    const result: WalletGateResult = {
      authError: "",
      presentationKey: "authBody",
      ...outcome,
      done: true,
      checkedLocation: path,
      generation,
    };
    this.#publish(result);
    const target = walletGateRedirect(result, path);
    if (target !== null) {
      this.#deps.navigate(target);
    }
  }

  /** Whether `path` may show the active wallet because it is watch-only. */
  async #watchOnlyActive(path: string): Promise<boolean> {
    if (!isWatchOnlyPath(path)) {
      return false;
    }
    const info = await (this.#deps.publicInfo?.() ?? Promise.reject(new Error("no public information"))).catch(() => null);
    return info?.wallet_kind === "watch_only";
  }

  async #evaluate(path: string): Promise<Outcome> {
    const { listWallets, securityStatus, session } = this.#deps;
    try {
      const wallets = await listWallets();
      if (wallets.length === 0) {
        return { native: true, hasWallets: false, phase: "no-wallet" };
      }
      if (isWalletSetupPath(path)) {
        return { native: true, hasWallets: true, phase: "setup" };
      }
      const status = await securityStatus();
      if (status.state !== "UNLOCKED") {
        return {
          native: true,
          hasWallets: true,
          phase: (await this.#watchOnlyActive(path)) ? "watch-only" : "unlock-required",
        };
      }
    } catch (error) {
      return {
        native: true,
        hasWallets: false,
        phase: "authentication-failed",
        authError: failureText(error),
        presentationKey: accessPresentationKey(error),
      };
    }
    try {
      await session.getDesktopSession();
      return { native: true, hasWallets: true, phase: "ready" };
    } catch (error) {
      return signInFailure(error, (e) => session.isWalletSecurityHold(e));
    }
  }
}
