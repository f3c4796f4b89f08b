/* eslint-disable testing-library/no-node-access -- the style sheet keys on the layout's data attribute and classes */
import { QueryClient } from "@tanstack/react-query";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ComponentType, ReactNode } from "react";
import { lazy, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { navigate } from "wouter/use-browser-location";

import type { DesktopSession } from "../session/service-session";
import { App } from "./app-root";
import type { ScreenSet } from "./screens";
import { SCREENS } from "./screens";

// The service as the layout reads it: a Bitcoin status and no announcement.
let bitcoinStatus: unknown;
let unexpected: string[];

function json(payload: unknown): Response {
  return new Response(JSON.stringify(payload), { status: 200, headers: { "content-type": "application/json" } });
}

function answer(input: RequestInfo | URL): Promise<Response> {
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  if (url === "/api/bitcoin/status") {
    return Promise.resolve(json(bitcoinStatus));
  }
  if (url.startsWith("/api/wallet/announcement?")) {
    return Promise.resolve(json(null));
  }
  unexpected.push(url);
  return Promise.reject(new TypeError("Failed to fetch"));
}

const mounts: string[] = [];

function probe(name: string) {
  function Probe() {
    useEffect(() => {
      mounts.push(name);
    }, []);
    return <p>screen {name}</p>;
  }
  return Probe;
}

const probes: ScreenSet = {
  ...SCREENS,
  walletSetup: probe("walletSetup"),
  overview: probe("overview"),
  send: probe("send"),
  receive: probe("receive"),
  activity: probe("activity"),
  activityAnalytics: probe("activityAnalytics"),
};

function sessionSignal() {
  const listeners = new Set<(session: DesktopSession | null) => void>();
  return {
    subscribe: (listener: (session: DesktopSession | null) => void) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    change: () => {
      act(() => {
        for (const listener of listeners) {
          listener(null);
        }
      });
    },
  };
}

// The gates have their own tests; here every path reaches the routes.
function PassThrough({ children }: { readonly children?: ReactNode }) {
  return <>{children}</>;
}

function renderApp(path: string, screens: ScreenSet = probes) {
  window.history.replaceState(null, "", path);
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const session = sessionSignal();
  const view = render(
    <App queryClient={queryClient} subscribeSession={session.subscribe} screens={screens} gates={PassThrough} />,
  );
  return { ...view, queryClient, session };
}

const layout = () => document.querySelector("[data-kel-content='true']");

beforeEach(() => {
  mounts.length = 0;
  unexpected = [];
  bitcoinStatus = { available: true, configuredNetwork: "mainnet", chain: "mainnet", chainCurrent: true, verificationProgress: 1 };
  vi.stubGlobal("fetch", vi.fn(answer));
});

afterEach(() => {
  expect(unexpected).toEqual([]);
  window.history.replaceState(null, "", "/");
});

describe("the application root", () => {
  it("sends every path to wallet set-up in an ordinary browser, through its own gates", async () => {
    window.history.replaceState(null, "", "/send");
    const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(<App queryClient={queryClient} subscribeSession={sessionSignal().subscribe} screens={probes} />);
    await screen.findByText("screen walletSetup");
    expect(window.location.pathname).toBe("/wallet-setup");
    expect(layout()).toBeNull();
  });

  it("empties the whole cache and mounts the Overview afresh on a sign-in change", async () => {
    const { queryClient, session } = renderApp("/");
    await screen.findByText("screen overview");
    queryClient.setQueryData(["/api/wallet/summary", "authenticated-wallet", "w-1"], { walletId: "w-1" });
    queryClient.setQueryData(["/api/market/btc-rates"], { rates: [] });

    session.change();
    expect(queryClient.getQueryData(["/api/wallet/summary", "authenticated-wallet", "w-1"])).toBeUndefined();
    expect(queryClient.getQueryData(["/api/market/btc-rates"])).toBeUndefined();
    expect(mounts).toEqual(["overview", "overview"]);

    session.change();
    expect(mounts).toEqual(["overview", "overview", "overview"]);
  });

  it("keeps other pages mounted through a sign-in change", () => {
    const { session } = renderApp("/send");
    session.change();
    expect(mounts).toEqual(["send"]);
  });

  it.each([
    ["/", "screen overview", true],
    ["/SEND/", "screen send", true],
    ["/Activity/Analytics", "screen activityAnalytics", true],
    ["/wallet-setup", "screen walletSetup", false],
    ["/wallet-setup/authenticator", "screen walletSetup", false],
  ])("shows %s as %s (in the layout: %s)", (path, text, inLayout) => {
    renderApp(path);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(layout() !== null).toBe(inLayout);
  });

  it.each(["/wallet-setup/", "/Wallet-Setup", "/sends", "/send//"])("shows the not-found card for %s", (path) => {
    renderApp(path);
    expect(layout()).not.toBeNull();
    expect(screen.getByRole("heading", { name: "404 Page Not Found" })).toBeInTheDocument();
    expect(screen.getByText("Did you forget to add the page to the router?")).toBeInTheDocument();
  });

  it("takes the keyboard from Skip to content into the not-found page, which leads back to the Overview", async () => {
    renderApp("/no-such-page");
    await userEvent.click(screen.getByRole("link", { name: "Skip to content" }));
    expect(document.activeElement).toBe(document.getElementById("main-content"));
    await userEvent.tab();
    expect(document.activeElement).toBe(screen.getByRole("link", { name: "Back to Overview" }));
    await userEvent.click(screen.getByRole("link", { name: "Back to Overview" }));
    expect(window.location.pathname).toBe("/");
  });

  it("keeps a failing page inside the page area, and recovers on another path", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    function Broken(): never {
      throw new Error("send broke");
    }
    renderApp("/send", { ...probes, send: Broken });
    const content = layout() as HTMLElement;
    expect(within(content).getByRole("alert")).toHaveTextContent("Something went wrong");
    expect(screen.getByRole("img", { name: "Ombrevale" })).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Overview" })).toBeInTheDocument();

    act(() => navigate("/receive"));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("screen receive")).toBeInTheDocument();
  });

  it("shows a screen whose module is still loading once it arrives, inside the layout", async () => {
    let arrive: (module: { default: ComponentType }) => void = () => undefined;
    const send = lazy(() => new Promise<{ default: ComponentType }>((resolve) => (arrive = resolve)));
    renderApp("/send", { ...probes, send });
    expect(layout()).not.toBeNull();
    expect(screen.getByRole("link", { name: "Overview" })).toBeInTheDocument();
    expect(screen.queryByText("screen send")).toBeNull();
    await act(async () => {
      arrive({ default: probe("send") });
      await Promise.resolve();
    });
    expect(await screen.findByText("screen send")).toBeInTheDocument();
  });

  it("keeps a screen whose module cannot load inside the page area", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const send = lazy(() => Promise.reject(new Error("module unavailable")));
    renderApp("/send", { ...probes, send });
    const content = layout() as HTMLElement;
    expect(await within(content).findByRole("alert")).toHaveTextContent("Something went wrong");
    expect(screen.getByRole("link", { name: "Overview" })).toBeInTheDocument();
  });
});

describe("the main layout", () => {
  it("highlights only the entry whose path is the page's path exactly", () => {
    renderApp("/activity");
    const current = screen.getAllByRole("link").filter((link) => link.getAttribute("aria-current") === "page");
    expect(current.map((link) => link.textContent)).toEqual(["Activity"]);
    // The skip link comes first, before the sidebar's links.
    expect(screen.getAllByRole("link").map((link) => link.getAttribute("href"))).toEqual([
      "#main-content",
      "/",
      "/send",
      "/receive",
      "/activity",
      "/security",
      "/settings",
      "/updates",
    ]);
    // Outside the desktop program its version is unknown: no made-up figure is shown.
    expect(screen.getByText("System Core")).toBeInTheDocument();
    expect(screen.queryByText(/System Core v/)).toBeNull();
    expect(screen.getByText("Encrypted Connection")).toBeInTheDocument();

    act(() => navigate("/activity/analytics"));
    expect(screen.getAllByRole("link").filter((link) => link.hasAttribute("aria-current"))).toEqual([]);
  });

  it("gives the Activity page the wide area", () => {
    renderApp("/activity/");
    const area = screen.getByText("screen activity").parentElement as HTMLElement;
    expect(area).toHaveClass("max-w-[1600px]");
    act(() => navigate("/send"));
    expect((screen.getByText("screen send").parentElement as HTMLElement)).toHaveClass("kel-page", "max-w-5xl");
  });

  it("warns in a strip when the Bitcoin network is not production", async () => {
    bitcoinStatus = { available: true, configuredNetwork: "regtest", chain: "regtest", chainCurrent: true, verificationProgress: 1 };
    renderApp("/");
    expect(await screen.findByText(/^Non-production Bitcoin network: configured \u2066regtest\u2069, connected \u2066regtest\u2069\./)).toBeInTheDocument();
  });
});
