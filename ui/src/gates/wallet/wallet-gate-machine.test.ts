import { beforeEach, describe, expect, it, vi } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import type { PublicWalletInfo, SecurityStatus } from "../../native/native-wallet";
import { createFakeGateSession, desktopSession, walletInfo } from "../../testing/fake-gate-session";
import type { WalletGateDeps, WalletGatePhase, WalletGateResult, WalletGateView } from "./wallet-gate-machine";
import { WalletGateController, walletGateRedirect, walletGateView } from "./wallet-gate-machine";
import { WAIT_LIMIT } from "../../testing/hang-limit";

function status(state: SecurityStatus["state"]): SecurityStatus {
  return {
    state,
    native_boundary: true,
    vault_protection: "password",
    os_secure_storage: "none",
    auto_lock_seconds: 900,
    auto_lock_policy: "15m",
  };
}

function serviceError(status: number, code: string, message = code): ApiRuntimeError {
  return new ApiRuntimeError("REQUEST_REJECTED", message, { endpoint: "x", status, payload: { code } }, code);
}

let session: ReturnType<typeof createFakeGateSession>;
let navigate: ReturnType<typeof vi.fn<(path: string) => void>>;
let listWallets: ReturnType<typeof vi.fn<() => Promise<PublicWalletInfo[]>>>;
let securityStatus: ReturnType<typeof vi.fn<() => Promise<SecurityStatus>>>;

let publicInfo: ReturnType<typeof vi.fn<() => Promise<PublicWalletInfo>>>;

function watchOnlyActive(): void {
  securityStatus.mockResolvedValue(status("LOCKED"));
  publicInfo.mockResolvedValue({ ...walletInfo(), wallet_kind: "watch_only" });
}

function gate(changes: Partial<WalletGateDeps> = {}) {
  return new WalletGateController({
    isDesktop: () => true,
    listWallets,
    securityStatus,
    publicInfo,
    session,
    navigate,
    ...changes,
  });
}

beforeEach(() => {
  session = createFakeGateSession();
  session.getDesktopSession.mockResolvedValue(desktopSession());
  navigate = vi.fn<(path: string) => void>();
  listWallets = vi.fn(() => Promise.resolve([walletInfo()]));
  securityStatus = vi.fn(() => Promise.resolve(status("UNLOCKED")));
  publicInfo = vi.fn(() => Promise.reject(new Error("wallet is locked")));
});

interface Case {
  readonly arrange?: () => void;
  readonly path?: string;
  readonly desktop?: boolean;
  readonly phase: WalletGatePhase;
  readonly hasWallets?: boolean;
  readonly view: WalletGateView;
  readonly redirect?: string;
  readonly reset: boolean;
}

describe("the wallet gate", () => {
  it.each<[string, Case]>([
    ["a plain browser", { desktop: false, phase: "no-wallet", hasWallets: false, view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["a plain browser on set-up", { desktop: false, path: "/wallet-setup", phase: "no-wallet", hasWallets: false, view: "children", reset: true }],
    ["no wallets", { arrange: () => listWallets.mockResolvedValue([]), path: "/activity", phase: "no-wallet", hasWallets: false, view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["no wallets on set-up", { arrange: () => listWallets.mockResolvedValue([]), path: "/wallet-setup", phase: "no-wallet", hasWallets: false, view: "children", reset: true }],
    ["wallets on the authenticator set-up", { path: "/wallet-setup/authenticator", phase: "setup", view: "children", reset: false }],
    ["a locked core", { arrange: () => securityStatus.mockResolvedValue(status("LOCKED")), phase: "unlock-required", view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["an active watch-only wallet on the Overview", { arrange: watchOnlyActive, path: "/", phase: "watch-only", view: "children", reset: true }],
    ["an active watch-only wallet on Receive", { arrange: watchOnlyActive, path: "/receive", phase: "watch-only", view: "children", reset: true }],
    ["an active watch-only wallet on Settings, which says why it has nothing to set", { arrange: watchOnlyActive, path: "/settings", phase: "watch-only", view: "children", reset: true }],
    ["an active watch-only wallet on Security", { arrange: watchOnlyActive, path: "/security", phase: "unlock-required", view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["a core under hold", { arrange: () => securityStatus.mockResolvedValue(status("SECURITY_HOLD")), phase: "unlock-required", view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["a signed-in wallet", { phase: "ready", view: "children", reset: false }],
    ["a service hold", { arrange: () => session.getDesktopSession.mockRejectedValue(serviceError(423, "WALLET_SECURITY_HOLD")), phase: "security-hold", view: "security-hold", reset: true }],
    ["a locked wallet found at sign-in", { arrange: () => session.getDesktopSession.mockRejectedValue(new Error("  Wallet is LOCKED ")), phase: "unlock-required", view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["a wallet that needs the authenticator", { arrange: () => session.getDesktopSession.mockRejectedValue(serviceError(401, "TOTP_REQUIRED")), phase: "authenticator-required", view: "spinner", redirect: "/wallet-setup", reset: true }],
    ["a failed sign-in", { arrange: () => session.getDesktopSession.mockRejectedValue(serviceError(400, "OTHER", "register refused")), phase: "authentication-failed", view: "authentication-failed", reset: true }],
    ["a failing core", { arrange: () => listWallets.mockRejectedValue("security core unavailable"), phase: "authentication-failed", hasWallets: false, view: "authentication-failed", reset: true }],
  ])("%s", async (_case, { arrange, path = "/", desktop = true, phase, hasWallets = true, view, redirect, reset }) => {
    arrange?.();
    const controller = gate({ isDesktop: () => desktop });
    await controller.check(path);
    const result = controller.getSnapshot();
    expect(result).toMatchObject({ done: true, native: desktop, hasWallets, phase, checkedLocation: path });
    expect(walletGateView(result, path)).toBe(view);
    expect(navigate.mock.calls).toEqual(redirect === undefined ? [] : [[redirect]]);
    expect(session.resetDesktopSession).toHaveBeenCalledTimes(reset ? 1 : 0);
  });

  it("keeps the failure's text and how to present it", async () => {
    session.getDesktopSession.mockRejectedValue(serviceError(400, "OTHER", "register refused"));
    const controller = gate();
    await controller.check("/");
    expect(controller.getSnapshot()).toMatchObject({ authError: "register refused", presentationKey: "authBody" });
    listWallets.mockRejectedValue("security core unavailable");
    await controller.check("/");
    expect(controller.getSnapshot()).toMatchObject({ authError: "security core unavailable", hasWallets: false });
  });

  it("shows a spinner for a locked core, then set-up", async () => {
    let answer!: (value: SecurityStatus) => void;
    securityStatus.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const controller = gate();
    const run = controller.check("/send");
    await vi.waitFor(() => expect(securityStatus).toHaveBeenCalled(), WAIT_LIMIT);
    expect(walletGateView(controller.getSnapshot(), "/send")).toBe("spinner");
    answer(status("LOCKED"));
    await run;
    expect(navigate).toHaveBeenCalledWith("/wallet-setup");
    await controller.check("/wallet-setup");
    expect(controller.getSnapshot().phase).toBe("setup");
    expect(walletGateView(controller.getSnapshot(), "/wallet-setup")).toBe("children");
  });

  it("drops the answer of a run for a path the user has left", async () => {
    let answer!: (value: PublicWalletInfo[]) => void;
    listWallets.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const controller = gate();
    const first = controller.check("/send");
    await controller.check("/activity");
    answer([]);
    await first;
    expect(controller.getSnapshot()).toMatchObject({ phase: "ready", checkedLocation: "/activity" });
    expect(navigate).not.toHaveBeenCalled();
  });

  it("runs again for the same path on retry", async () => {
    session.getDesktopSession.mockRejectedValueOnce(serviceError(503, "DOWN"));
    const controller = gate();
    await controller.check("/");
    expect(controller.getSnapshot().phase).toBe("authentication-failed");
    controller.retry();
    await vi.waitFor(() => expect(controller.getSnapshot()).toMatchObject({ done: true, phase: "ready" }), WAIT_LIMIT);
  });
});

describe("results for another path", () => {
  const done: WalletGateResult = {
    done: true,
    native: false,
    hasWallets: false,
    phase: "no-wallet",
    authError: "",
    presentationKey: "authBody",
    checkedLocation: "/",
    generation: 1,
  };

  it("neither show nor send anywhere until the path's own run is done", () => {
    expect(walletGateView(done, "/send")).toBe("spinner");
    expect(walletGateRedirect(done, "/send")).toBeNull();
    expect(walletGateRedirect(done, "/")).toBe("/wallet-setup");
  });
});
