/* eslint-disable testing-library/no-node-access -- the boot screen is plain DOM, drawn before any component exists */
import { act, screen, within } from "@testing-library/react";
import * as React from "react";
import * as ReactDomClient from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../shared/timers";
import * as errorBoundary from "../shell/error-boundary";
import * as intro from "../shell/startup-intro";
import { BOOT_FAILED_TEXT, BOOT_LOADING_TEXT } from "./boot-screen";
import type { BootDependencies, BootLoaders, BootModules } from "./boot-sequence";
import { BOOT_FAILURE_MS, runBoot } from "./boot-sequence";

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function Application() {
  return <p>application</p>;
}

// The real createRoot, keeping each root to unmount it after the test.
const roots: ReactDomClient.Root[] = [];
const createRoot = vi.fn((element: Element | DocumentFragment, options?: ReactDomClient.RootOptions) => {
  const root = ReactDomClient.createRoot(element, options);
  roots.push(root);
  return root;
});

function modules(overrides: Partial<BootModules> = {}): BootModules {
  return {
    react: React,
    reactDom: { createRoot },
    app: { App: Application },
    errorBoundary,
    intro,
    client: { setBaseUrl: vi.fn(), setAuthTokenGetter: vi.fn() },
    session: { getDesktopSession: () => Promise.resolve({ accessToken: "token-1" }) },
    runtime: { getGeneratedApiOrigin: () => "https://service.test" },
    ...overrides,
  };
}

function loadersOf(loaded: BootModules): BootLoaders {
  const loader = <K extends keyof BootModules>(key: K) => () => Promise.resolve(loaded[key]);
  return {
    react: loader("react"),
    reactDom: loader("reactDom"),
    app: loader("app"),
    errorBoundary: loader("errorBoundary"),
    intro: loader("intro"),
    client: loader("client"),
    session: loader("session"),
    runtime: loader("runtime"),
  };
}

function dependencies(overrides: Partial<BootDependencies> = {}): BootDependencies & {
  log: ReturnType<typeof vi.fn>;
  reload: ReturnType<typeof vi.fn>;
} {
  const log = vi.fn();
  const reload = vi.fn();
  return {
    document,
    loaders: loadersOf(modules()),
    timers: pageTimers,
    inDesktopShell: () => false,
    applyStoredScale: vi.fn(() => Promise.resolve()),
    ...overrides,
    log,
    reload,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  document.body.replaceChildren();
  const root = document.createElement("div");
  root.id = "root";
  document.body.append(root);
  createRoot.mockClear();
});

function unmountAll() {
  act(() => {
    for (const root of roots.splice(0)) {
      root.unmount();
    }
  });
}

afterEach(() => {
  unmountAll();
  errorBoundary.setRenderFailureReporter(undefined);
  vi.useRealTimers();
});

async function boot(deps: BootDependencies) {
  let outcome: Awaited<ReturnType<typeof runBoot>> | undefined;
  await act(async () => {
    outcome = await runBoot(deps);
  });
  return outcome;
}

describe("the boot screen", () => {
  it("replaces the root's content and shows the loading line while modules load", () => {
    document.getElementById("root")?.append("left over");
    const pending = deferred<typeof React>();
    void runBoot(dependencies({ loaders: { ...loadersOf(modules()), react: () => pending.promise } }));
    const root = document.getElementById("root") as HTMLElement;
    expect(root).toHaveTextContent(/^OMBREVALE/);
    expect(root).not.toHaveTextContent("left over");
    expect(within(root).getByRole("heading", { name: "OMBREVALE" })).toHaveStyle({
      "font-size": "32px",
      "font-weight": "500",
      "letter-spacing": "8px",
    });
    expect(within(root).getByText(BOOT_LOADING_TEXT)).toHaveStyle({ color: "rgb(var(--c-boot-fg-muted))", "max-width": "460px" });
    expect(within(root).queryByRole("button")).toBeNull();
    const column = root.firstElementChild as HTMLElement;
    expect(column).toHaveStyle({
      background: "rgb(var(--c-boot-page))",
      color: "rgb(var(--c-boot-fg))",
      gap: "20px",
      padding: "32px",
      "text-align": "center",
      "font-family": "Segoe UI,Arial,sans-serif",
    });
  });
});

describe("runBoot", () => {
  it("keeps the failed screen after 20 s even when loading finishes later", async () => {
    const app = deferred<BootModules["app"]>();
    const deps = dependencies({ loaders: { ...loadersOf(modules()), app: () => app.promise } });
    const running = runBoot(deps);

    await act(() => vi.advanceTimersByTimeAsync(BOOT_FAILURE_MS - 1));
    expect(screen.getByText(BOOT_LOADING_TEXT)).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText(BOOT_FAILED_TEXT)).toBeInTheDocument();

    app.resolve({ App: Application });
    await act(async () => {
      await expect(running).resolves.toBe("timed-out");
    });
    expect(screen.getByText(BOOT_FAILED_TEXT)).toBeInTheDocument();
    expect(screen.queryByText("application")).toBeNull();
    expect(createRoot).not.toHaveBeenCalled();
    expect(deps.log).not.toHaveBeenCalled();
  });

  it("logs a failing import and shows the failed screen, whose button reloads", async () => {
    const failure = new Error("chunk missing");
    const deps = dependencies({ loaders: { ...loadersOf(modules()), intro: () => Promise.reject(failure) } });
    expect(await boot(deps)).toBe("failed");
    expect(deps.log).toHaveBeenCalledExactlyOnceWith("Ombrevale startup failure", failure);
    expect(screen.getByText(BOOT_FAILED_TEXT)).toBeInTheDocument();
    const restart = screen.getByRole("button", { name: "Restart Ombrevale" });
    expect(restart).toHaveStyle({
      background: "rgb(var(--c-boot-button))",
      color: "rgb(var(--c-boot-on-button))",
      border: "1px solid rgb(var(--c-boot-button-line))",
      "border-radius": "7px",
      padding: "12px 36px",
      "font-size": "16px",
    });
    restart.click();
    expect(deps.reload).toHaveBeenCalledOnce();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("fails with a missing root and shows the failed screen in the page", async () => {
    document.body.replaceChildren();
    const deps = dependencies();
    expect(await boot(deps)).toBe("failed");
    expect(deps.log).toHaveBeenCalledExactlyOnceWith(
      "Ombrevale startup failure",
      new Error("Application root unavailable"),
    );
    expect(document.body).toHaveTextContent(BOOT_FAILED_TEXT);
  });

  it("renders the application, wires the service client and clears the failure timer", async () => {
    const loaded = modules();
    const deps = dependencies({ loaders: loadersOf(loaded) });
    expect(await boot(deps)).toBe("rendered");
    expect(screen.getByText("application")).toBeInTheDocument();
    expect(screen.queryByText(BOOT_LOADING_TEXT)).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(BOOT_FAILURE_MS * 2));
    expect(screen.queryByText(BOOT_FAILED_TEXT)).toBeNull();

    expect(loaded.client.setBaseUrl).toHaveBeenCalledWith("https://service.test");
    const setGetter = vi.mocked(loaded.client.setAuthTokenGetter);
    expect(setGetter).toHaveBeenCalledOnce();
    const [getter, options] = setGetter.mock.calls[0] ?? [];
    expect(options).toEqual({ required: true });
    await expect(getter?.()).resolves.toBe("token-1");
  });

  it("logs a failure caught by a boundary as a render failure", async () => {
    const broken = new Error("render broke");
    function Broken(): never {
      throw broken;
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const deps = dependencies({ loaders: loadersOf(modules({ app: { App: Broken } })) });
    expect(await boot(deps)).toBe("rendered");
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
    expect(deps.log).toHaveBeenCalledWith("Ombrevale render failure", broken);
  });

  it("removes a left-over zoom, and applies the stored scale only inside the desktop program", async () => {
    const root = document.documentElement;
    root.style.setProperty("zoom", "1.25");
    root.style.setProperty("--kel-interface-zoom", "1.25");

    const browser = dependencies();
    await boot(browser);
    expect(root.style.getPropertyValue("zoom")).toBe("");
    expect(root.style.getPropertyValue("--kel-interface-zoom")).toBe("");
    expect(browser.applyStoredScale).not.toHaveBeenCalled();

    unmountAll();
    // The boot does not wait for the program to answer.
    const desktop = dependencies({
      inDesktopShell: () => true,
      applyStoredScale: vi.fn(() => new Promise<never>(() => undefined)),
    });
    expect(await boot(desktop)).toBe("rendered");
    expect(desktop.applyStoredScale).toHaveBeenCalledOnce();
  });
});
