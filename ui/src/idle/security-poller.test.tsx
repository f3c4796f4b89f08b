import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { Route, Router, Switch } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import type { DesktopSession } from "../session/service-session";
import { getDesktopSession, recordAuditEvent, resetDesktopSession } from "../session/service-session";
import type * as SessionModule from "../session/service-session";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { SecurityPoller } from "./security-poller";

vi.mock("../session/service-session", async (importOriginal) => ({
  ...(await importOriginal<typeof SessionModule>()),
  getDesktopSession: vi.fn(),
  recordAuditEvent: vi.fn(),
  resetDesktopSession: vi.fn(),
}));

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  fake = createFakePageApi({ handlers: { security_status: () => ({ state: "UNLOCKED" }) } });
  uninstall = installFakePageApi(fake);
  vi.mocked(getDesktopSession).mockResolvedValue({
    walletId: "wallet-1",
    accessToken: "token-1",
  } as DesktopSession);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

it("takes the main layout to set-up when the core locked silently, and stops polling there", async () => {
  render(
    <Router hook={memoryLocation({ path: "/overview" }).hook}>
      <Switch>
        <Route path="/wallet-setup">Wallet set-up screen</Route>
        <Route>
          <SecurityPoller />
          Overview screen
        </Route>
      </Switch>
    </Router>,
  );
  await act(() => vi.advanceTimersByTimeAsync(15_000));
  expect(screen.getByText("Overview screen")).toBeInTheDocument();

  fake.handle("security_status", () => ({ state: "LOCKED" }));
  await act(() => vi.advanceTimersByTimeAsync(15_000));
  expect(screen.getByText("Wallet set-up screen")).toBeInTheDocument();
  expect(recordAuditEvent).toHaveBeenCalledWith("WALLET_LOCKED", "wallet-1");
  expect(resetDesktopSession).toHaveBeenCalledTimes(1);

  await act(() => vi.advanceTimersByTimeAsync(60_000));
  expect(fake.argsOf("security_status")).toHaveLength(2);
});
