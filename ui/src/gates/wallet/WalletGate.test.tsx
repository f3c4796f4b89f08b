import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { Route, Router, Switch } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import { ApiRuntimeError } from "../../api/runtime-error";
import type { PublicWalletInfo, SecurityStatus } from "../../native/native-wallet";
import type { FakeGateSession } from "../../testing/fake-gate-session";
import { createFakeGateSession, desktopSession, walletInfo } from "../../testing/fake-gate-session";
import { WalletGate } from "./WalletGate";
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

let session: FakeGateSession;
let listWallets: ReturnType<typeof vi.fn<() => Promise<PublicWalletInfo[]>>>;
let securityStatus: ReturnType<typeof vi.fn<() => Promise<SecurityStatus>>>;

beforeEach(() => {
  session = createFakeGateSession();
  session.getDesktopSession.mockResolvedValue(desktopSession());
  listWallets = vi.fn(() => Promise.resolve([walletInfo()]));
  securityStatus = vi.fn(() => Promise.resolve(status("UNLOCKED")));
});

function mountGate(path: string, desktop = true) {
  const location = memoryLocation({ path, record: true });
  render(
    <Router hook={location.hook}>
      <WalletGate desktop={desktop} session={session} deps={{ listWallets, securityStatus }}>
        <Switch>
          <Route path="/wallet-setup">wallet set-up</Route>
          <Route path="/wallet-setup/authenticator">authenticator set-up</Route>
          <Route>{(params) => `screen ${JSON.stringify(params)}`}</Route>
        </Switch>
      </WalletGate>
    </Router>,
  );
  return location;
}

describe("the wallet gate", () => {
  it("sends a first start without wallets to set-up from any path", async () => {
    listWallets.mockResolvedValue([]);
    const location = mountGate("/activity");
    expect(screen.getByRole("status")).toBeInTheDocument();
    expect(await screen.findByText("wallet set-up")).toBeInTheDocument();
    expect(location.history).toEqual(["/activity", "/wallet-setup"]);
  });

  it("shows a spinner for a locked core, then set-up", async () => {
    let answer!: (value: SecurityStatus) => void;
    securityStatus.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const location = mountGate("/send");
    await vi.waitFor(() => expect(securityStatus).toHaveBeenCalled(), WAIT_LIMIT);
    expect(screen.getByRole("status")).toBeInTheDocument();
    expect(screen.queryByText(/screen/)).not.toBeInTheDocument();
    act(() => answer(status("LOCKED")));
    expect(await screen.findByText("wallet set-up")).toBeInTheDocument();
    expect(location.history.at(-1)).toBe("/wallet-setup");
  });

  it("shows the screens of a signed-in wallet", async () => {
    mountGate("/activity");
    expect(await screen.findByText(/^screen/)).toBeInTheDocument();
  });

  it("sends every path to set-up in a plain browser", async () => {
    const location = mountGate("/send", false);
    expect(await screen.findByText("wallet set-up")).toBeInTheDocument();
    expect(location.history).toEqual(["/send", "/wallet-setup"]);
    expect(listWallets).not.toHaveBeenCalled();
  });

  it("shows why the sign-in failed, and tries again", async () => {
    const user = userEvent.setup();
    session.getDesktopSession.mockRejectedValueOnce(
      new ApiRuntimeError("API_UNREACHABLE", "Secure access verification is currently unavailable. Please try again shortly.", { endpoint: "x" }),
    );
    mountGate("/");
    expect(await screen.findByRole("heading", { name: "Service temporarily unavailable" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText(/^screen/)).toBeInTheDocument();
  });

  it("shows the hold screen for a held wallet, whose manage button leads to set-up", async () => {
    const user = userEvent.setup();
    session.getDesktopSession.mockRejectedValue(
      new ApiRuntimeError("REQUEST_REJECTED", "Wallet temporarily restricted", { endpoint: "x", status: 423 }, "WALLET_SECURITY_HOLD"),
    );
    const location = mountGate("/");
    expect(await screen.findByRole("heading", { name: "Wallet temporarily restricted" })).toBeInTheDocument();
    session.resetDesktopSession.mockClear();
    await user.click(screen.getByRole("button", { name: "Manage native wallet vault" }));
    expect(session.resetDesktopSession).toHaveBeenCalledTimes(1);
    expect(await screen.findByText("wallet set-up")).toBeInTheDocument();
    expect(location.history.at(-1)).toBe("/wallet-setup");
  });
});
