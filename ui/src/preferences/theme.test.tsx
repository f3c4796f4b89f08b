import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { LocaleProvider } from "../i18n";
import { LAST_APPEARANCE_KEY } from "./last-appearance";
import { walletPreferencesQueryKey } from "./preferences-key";
import { themeOf } from "./read-as";
import { applyTheme, resolveTheme, SYSTEM_DARK_QUERY } from "./theme";
import { ThemeProvider } from "./theme-provider";

const identity = vi.hoisted(() => ({ current: null as string | null }));
vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => identity.current }));

/** A stand-in for the operating system's colour-scheme query that a test can flip. */
function fakeColorScheme(prefersDark: boolean) {
  const listeners = new Set<() => void>();
  const list = {
    matches: prefersDark,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  const matchMedia = vi.fn((query: string) => {
    expect(query).toBe(SYSTEM_DARK_QUERY);
    return list as unknown as MediaQueryList;
  });
  vi.stubGlobal("matchMedia", matchMedia);
  return {
    listeners,
    change(dark: boolean) {
      list.matches = dark;
      listeners.forEach((listener) => listener());
    },
  };
}

const root = document.documentElement;

beforeEach(() => {
  identity.current = null;
  root.className = "";
  root.style.colorScheme = "";
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the theme decision", () => {
  it.each([
    [undefined, false, "dark"],
    [{}, false, "dark"],
    [{ theme: "dark" }, false, "dark"],
    [{ theme: "light" }, true, "light"],
    [{ theme: "system" }, true, "dark"],
    [{ theme: "system" }, false, "light"],
  ] as const)("%o with a dark system %s shows %s", (record, systemDark, shown) => {
    expect(resolveTheme(themeOf(record), systemDark)).toBe(shown);
  });

  it("puts the theme on the root, replacing the other one", () => {
    root.classList.add("dark", "kel-other");
    applyTheme(root, "light");
    expect([...root.classList]).toEqual(["kel-other", "light"]);
    expect(root.style.colorScheme).toBe("light");
  });
});

describe("ThemeProvider", () => {
  function renderWith(preferences: WalletPreferences | undefined) {
    // Never stale, so the seeded record is what the provider reads.
    const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity } } });
    if (preferences !== undefined && identity.current !== null) {
      client.setQueryData(walletPreferencesQueryKey(identity.current), preferences);
    }
    return render(
      <QueryClientProvider client={client}>
        <ThemeProvider>
          <p>page</p>
        </ThemeProvider>
      </QueryClientProvider>,
    );
  }

  it("shows dark without a signed-in wallet", () => {
    fakeColorScheme(false);
    renderWith(undefined);
    expect(root).toHaveClass("dark");
    expect(root.style.colorScheme).toBe("dark");
  });

  it("shows the signed-in wallet's theme", () => {
    fakeColorScheme(true);
    identity.current = "w-1";
    renderWith({ theme: "light" });
    expect(root).toHaveClass("light");
    expect(root).not.toHaveClass("dark");
  });

  it("follows the system scheme live under \"system\" and stops listening when removed", () => {
    const system = fakeColorScheme(false);
    identity.current = "w-1";
    const view = renderWith({ theme: "system" });
    expect(root).toHaveClass("light");
    act(() => system.change(true));
    expect(root).toHaveClass("dark");
    expect(root).not.toHaveClass("light");
    act(() => system.change(false));
    expect(root).toHaveClass("light");
    view.unmount();
    expect(system.listeners.size).toBe(0);
  });

  it.each([
    ["the light theme last shown here", '{"locale":"de","theme":"light"}', false, "light"],
    ["the system theme last shown here, on a light system", '{"locale":"de","theme":"system"}', false, "light"],
    ["nothing stored", null, false, "dark"],
    ["a record that cannot be read", "{", false, "dark"],
  ] as const)("without a signed-in wallet shows %s", (_case, stored, systemDark, shown) => {
    fakeColorScheme(systemDark);
    if (stored !== null) {
      localStorage.setItem(LAST_APPEARANCE_KEY, stored);
    }
    renderWith(undefined);
    expect(root).toHaveClass(shown);
  });

  it("keeps the theme and language a signed-in wallet is shown in, and nothing while none is", () => {
    fakeColorScheme(true);
    const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity } } });
    const storage = { getItem: () => null, setItem: () => undefined };
    const show = () =>
      render(
        <QueryClientProvider client={client}>
          <LocaleProvider storage={storage} walletId={identity.current} preferenceLanguage="pl">
            <ThemeProvider>
              <p>page</p>
            </ThemeProvider>
          </LocaleProvider>
        </QueryClientProvider>,
      );
    show().unmount();
    expect(localStorage.getItem(LAST_APPEARANCE_KEY)).toBeNull();

    identity.current = "w-1";
    client.setQueryData(walletPreferencesQueryKey("w-1"), { theme: "light", language: "pl" });
    show();
    expect(JSON.parse(localStorage.getItem(LAST_APPEARANCE_KEY) ?? "null")).toEqual({ locale: "pl", theme: "light" });
  });
});

