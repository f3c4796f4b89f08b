import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Route, Router, Switch } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import type { Locale } from "../i18n";
import { LocaleContext, OUTSIDE_PROVIDER } from "../i18n/locale-context";
import type { SecurityChange } from "../native/native-wallet";
import { SECURITY_CHANGE_EVENT } from "../native/native-wallet";
import { resetDesktopSession } from "../session/service-session";
import type * as SessionModule from "../session/service-session";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { IdleLockGuard } from "./idle-lock-guard";

vi.mock("../session/service-session", async (importOriginal) => ({
  ...(await importOriginal<typeof SessionModule>()),
  resetDesktopSession: vi.fn(),
}));

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  fake = createFakePageApi({ handlers: { activity_heartbeat: () => null } });
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  uninstall();
});

function Screens({ locale = "en-US", path }: { locale?: Locale; path: string }): ReactNode {
  return (
    <LocaleContext.Provider value={{ ...OUTSIDE_PROVIDER, locale }}>
      <Router hook={memoryLocation({ path }).hook}>
        <p>Update banner</p>
        <IdleLockGuard>
          <Switch>
            <Route path="/wallet-setup">Wallet set-up screen</Route>
            <Route path="/send">Send screen with the amount 0.5 BTC</Route>
            <Route>Overview screen with the balance</Route>
          </Switch>
        </IdleLockGuard>
      </Router>
    </LocaleContext.Provider>
  );
}

async function renderScreens(props: { locale?: Locale; path: string }) {
  const view = render(<Screens {...props} />);
  // The guard subscribes to the program's event once mounted.
  await waitFor(() => expect(fake.listenerCount(SECURITY_CHANGE_EVENT)).toBe(1));
  return view;
}

async function emit(payload: SecurityChange) {
  await act(() => fake.emitSecurityChange(payload));
}

describe("IdleLockGuard", () => {
  it.each([
    ["/overview", "Overview screen with the balance"],
    ["/send", "Send screen with the amount 0.5 BTC"],
    ["/wallet-setup", "Wallet set-up screen"],
  ])("covers %s with the idle dialog, then leads to set-up", async (path, content) => {
    const user = userEvent.setup();
    await renderScreens({ path });
    expect(screen.getByText(content)).toBeInTheDocument();

    await emit("IDLE_LOCKED");
    const dialog = screen.getByRole("alertdialog", { name: "Wallet Locked" });
    expect(dialog).toHaveAccessibleDescription(
      "Your wallet has been automatically locked due to inactivity.",
    );
    expect(screen.getByRole("button", { name: "OK" })).toHaveFocus();
    expect(screen.queryByText(content)).not.toBeInTheDocument();
    expect(screen.getByText("Update banner")).toBeInTheDocument();
    expect(resetDesktopSession).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(screen.getByText("Wallet set-up screen")).toBeInTheDocument();
  });

  it.each<SecurityChange>(["LOCKED", "SECURITY_HOLD"])("leaves the screen alone on %s", async (payload) => {
    await renderScreens({ path: "/send" });
    await emit(payload);
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(screen.getByText("Send screen with the amount 0.5 BTC")).toBeInTheDocument();
    expect(resetDesktopSession).not.toHaveBeenCalled();
  });

  it("shows the dialog in the interface's language", async () => {
    await renderScreens({ locale: "fr-CA", path: "/overview" });
    await emit("IDLE_LOCKED");
    expect(screen.getByRole("alertdialog", { name: "Portefeuille verrouillé" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "OK" })).toBeInTheDocument();
  });

  it("stops listening when the page goes", async () => {
    const view = await renderScreens({ path: "/overview" });
    view.unmount();
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(fake.listenerCount(SECURITY_CHANGE_EVENT)).toBe(0);
  });
});
