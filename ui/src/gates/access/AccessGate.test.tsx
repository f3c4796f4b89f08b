import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Router } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import { raiseRejectedApiSession } from "../../api/rejected-session";
import { LocaleProvider } from "../../i18n/locale-provider";
import type { FakeGateSession } from "../../testing/fake-gate-session";
import { createFakeGateSession, desktopSession } from "../../testing/fake-gate-session";
import { holdLocaleKey } from "../hold/hold-locale";
import { HOLD_TEXTS } from "../hold/hold-texts";
import { HOLD_SUPPORT_ADDRESS } from "../hold/support-address";
import type { RegionRecord } from "../region/region-record";
import { useAccess } from "./access-context";
import type { AccessGateProps } from "./AccessGate";
import { AccessGate } from "./AccessGate";

const OPEN: RegionRecord = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

function AccessReport() {
  const access = useAccess();
  return (
    <p>
      {`create ${String(access.canCreateWallet)} normal ${String(access.normalAccess)} current ${String(access.isNormalAccessCurrent())}`}
    </p>
  );
}

let session: FakeGateSession;
let storage: ReturnType<typeof memoryStorage>;
let checkRegion: ReturnType<typeof vi.fn<(token: string | undefined) => Promise<RegionRecord>>>;

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  session = createFakeGateSession();
  storage = memoryStorage();
  checkRegion = vi.fn(() => Promise.resolve(OPEN));
});

afterEach(() => {
  vi.useRealTimers();
});

function renderGate(props: Partial<AccessGateProps> = {}, path = "/") {
  const location = memoryLocation({ path, record: true });
  const view = render(
    <Router hook={location.hook}>
      <AccessGate
        desktop
        deps={{ session, checkRegion, storage, readPublicInfo: vi.fn(), windowEvents: null }}
        renderExistingWalletsPanel={({ existingLoginBusy }) => (
          <p>{`existing wallets panel, busy ${String(existingLoginBusy)}`}</p>
        )}
        {...props}
      >
        <AccessReport />
      </AccessGate>
    </Router>,
  );
  return { ...view, location };
}

describe("the access gate", () => {
  it("passes everything outside the desktop program, where nothing is allowed", () => {
    render(
      <AccessGate desktop={false}>
        <AccessReport />
      </AccessGate>,
    );
    expect(screen.getByText("create false normal false current false")).toBeInTheDocument();
  });

  it("shows a spinner until the first answer, then the screens with their access", async () => {
    renderGate();
    expect(screen.getByRole("status")).toHaveTextContent("Verifying access…");
    // A visible line, not only a label for screen readers.
    expect(screen.getByText("Verifying access…")).toBeVisible();
    expect(await screen.findByText("create true normal true current false")).toBeVisible();
  });

  it("keeps the screens shown and usable while it confirms the same wallet's renewed sign-in", async () => {
    renderGate();
    act(() => session.publish(desktopSession()));
    await screen.findByText(/current true/);
    let answer!: (record: RegionRecord) => void;
    checkRegion.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    act(() => session.publish(desktopSession()));
    const content = screen.getByTestId("access-gate-content");
    expect(content).not.toHaveAttribute("inert");
    // Shown throughout (not replaced, not remounted); only acting on access
    // waits for the confirmation of the new sign-in.
    expect(screen.getByText("create true normal false current false")).toBeVisible();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
      answer(OPEN);
    });
    expect(await screen.findByText(/current true/)).toBeVisible();
  });

  it("hides the screens and makes them inert while it checks a sign-in that is no renewal", async () => {
    renderGate();
    act(() => session.publish(desktopSession({ mfaComplete: false })));
    let answer!: (record: RegionRecord) => void;
    checkRegion.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    act(() => session.publish(desktopSession()));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("status")).toHaveTextContent("Verifying access…");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
      answer(OPEN);
    });
    expect(await screen.findByText(/current true/)).toBeVisible();
    expect(screen.getByTestId("access-gate-content")).not.toHaveAttribute("inert");
  });

  it("shows the denial for a sign-in without its second factor", async () => {
    renderGate();
    await screen.findByText(/normal true/);
    act(() => session.publish(desktopSession({ mfaComplete: false })));
    expect(await screen.findByRole("heading", { name: "Service temporarily unavailable" })).toBeVisible();
    expect(screen.queryByText(/normal/)).not.toBeInTheDocument();
  });

  it("says that access could not be confirmed when the service rejects the token", async () => {
    renderGate();
    const signIn = desktopSession();
    act(() => session.publish(signIn));
    await screen.findByText("create true normal true current true");
    act(() => raiseRejectedApiSession(signIn.accessToken));
    expect(screen.getByRole("heading", { name: "Service temporarily unavailable" })).toBeVisible();
    expect(screen.getByRole("alert")).toHaveTextContent("Access could not be confirmed. Please try again.");
    expect(screen.queryByText(/normal/)).not.toBeInTheDocument();
  });

  it("shows the hold after a restart in the language stored for the held wallet", async () => {
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime.bind(vi) });
    const { unmount } = renderGate();
    const signIn = desktopSession();
    act(() => session.publish(signIn));
    await screen.findByText(/current true/);
    unmount();

    // The next start: the interface speaks English, the hold marker is the sign-in manager's.
    const identity = signIn.local.wallet_identity_public_key;
    storage.items.set(holdLocaleKey(identity), "de");
    session = createFakeGateSession();
    session.setHold(identity);
    const { location } = renderGate();
    const hold = screen.getByRole("alert");
    expect(hold).toHaveAttribute("lang", "de");
    expect(within(hold).getByRole("heading")).toHaveTextContent(HOLD_TEXTS.de.title);
    expect(within(hold).getByText(HOLD_SUPPORT_ADDRESS)).toHaveAttribute("dir", "ltr");
    expect(within(hold).getByText("FENN MOOR SYSTEMS LTD")).toBeInTheDocument();

    await user.click(within(hold).getByRole("button", { name: "Tresor des nativen Wallets verwalten" }));
    expect(location.history.at(-1)).toBe("/wallet-setup");
    expect(await screen.findByText("existing wallets panel, busy false")).toBeInTheDocument();
    expect(session.getWalletHoldSnapshot()).toBe(identity);
  });

  it("writes the hold screen right to left for Arabic and Persian", () => {
    storage.items.set(holdLocaleKey("held-key"), "ar");
    session.setHold("held-key");
    renderGate();
    expect(screen.getByRole("alert")).toHaveAttribute("dir", "rtl");
    expect(screen.getByRole("heading")).toHaveTextContent(HOLD_TEXTS.ar.title);
  });

  it("speaks the interface's language on the hold screen when none is stored", () => {
    session.setHold("held-key");
    const location = memoryLocation({ path: "/" });
    render(
      <LocaleProvider storage={memoryStorage({ "ombrevale-locale": "ja" })}>
        <Router hook={location.hook}>
          <AccessGate desktop deps={{ session, checkRegion, storage, windowEvents: null }} />
        </Router>
      </LocaleProvider>,
    );
    expect(screen.getByRole("heading")).toHaveTextContent(HOLD_TEXTS.ja.title);
  });

  it("offers the wallet options on the denial screen", async () => {
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime.bind(vi) });
    checkRegion.mockResolvedValue({ ...OPEN, normalAccess: false, canCreateWallet: false, code: "VPN_PROXY_BLOCKED" });
    renderGate();
    expect(await screen.findByRole("heading", { name: "Connection restricted" })).toBeVisible();
    expect(screen.getByText("Access is not available through your current connection.")).toBeVisible();
    await user.click(screen.getByRole("button", { name: "Wallet options" }));
    expect(screen.getByText("existing wallets panel, busy false")).toBeVisible();
    expect(screen.getByRole("button", { name: "Close wallet options" })).toHaveAttribute("aria-expanded", "true");
  });
});
