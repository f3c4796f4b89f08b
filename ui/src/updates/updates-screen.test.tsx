import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Locale } from "../i18n";
import { LocaleProvider } from "../i18n";
import type { CommandHandler, FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { UpdateProvider } from "./update-provider";
import { UpdatesScreen } from "./updates-screen";

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  fake = createFakePageApi({ version: "1.0.76", handlers: { check_trusted_update: () => null } });
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

async function showScreen(answer?: CommandHandler, locale: Locale = "en-US") {
  if (answer) {
    fake.handle("check_trusted_update", answer);
  }
  const storage = { getItem: () => locale, setItem: () => undefined };
  const view = render(
    <LocaleProvider storage={storage}>
      <UpdateProvider>
        <UpdatesScreen />
      </UpdateProvider>
    </LocaleProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  return view;
}

/** The value shown under a tile's label. */
function tile(label: string): string | null {
  return screen.getByText(label).nextElementSibling?.textContent ?? null;
}

describe("UpdatesScreen", () => {
  it("in a plain browser says the check failed and the installed version is unknown", async () => {
    uninstall();
    uninstall = () => undefined;
    await showScreen();
    const warning = screen.getByRole("alert");
    expect(within(warning).getByText("Unable to check for updates")).toBeInTheDocument();
    expect(within(warning).getByText("The update service is temporarily unavailable.")).toBeInTheDocument();
    expect(tile("Installed version")).toBe("—");
    expect(tile("Available version")).toBe("—");
    expect(fake.calls).toEqual([]);
  });

  it("shows the installed version as the program reports it", async () => {
    await showScreen();
    // Not rewritten to another number: 1.0.76 is what is installed.
    expect(tile("Installed version")).toBe("1.0.76");
  });

  it("shows a newer release with its notes as text and offers no installation", async () => {
    const notes = "Faster start.\n<b>Not markup</b>";
    await showScreen(() => ({ version: "1.1.0", notes }));
    expect(tile("Available version")).toBe("1.1.0");
    expect(screen.getByText("New update available")).toBeInTheDocument();
    const section = screen.getByRole("region", { name: "What's included" });
    expect(within(section).getByText(/Faster start\./)).toHaveTextContent(notes, {
      normalizeWhitespace: false,
    });
    expect(within(section).getByRole("button", { name: "Update Now" })).toBeDisabled();
    expect(within(section).getByText("Installation is not enabled in this build.")).toBeInTheDocument();

    fireEvent.click(within(section).getByRole("button", { name: "Update Now" }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fake.calls.map((call) => call.command)).toEqual(["check_trusted_update"]);
  });

  it("says when a release has no notes", async () => {
    await showScreen(() => ({ version: "1.1.0", notes: null }));
    expect(screen.getByText("Release notes are not available.")).toBeInTheDocument();
  });

  it.each([
    ["an override is dropped", "Fixes \u202Eexe.gpj", "Fixes exe.gpj", "ltr"],
    ["right-to-left notes read right to left", "\u200Eإصلاحات", "إصلاحات", "rtl"],
    ["figures read left to right", "\u200F1 000 000", "1 000 000", "ltr"],
  ] as const)("shows notes isolated in their own direction: %s", async (_case, notes, shown, direction) => {
    await showScreen(() => ({ version: "1.1.0", notes }));
    const section = screen.getByRole("region", { name: "What's included" });
    const text = within(section).getByText(shown);
    expect(text.tagName).toBe("BDI");
    expect(text).toHaveAttribute("dir", direction);
  });

  it("says when the installed version is the latest", async () => {
    await showScreen();
    expect(tile("Available version")).toBe("Up to date");
    const box = screen.getByRole("status");
    expect(within(box).getByText("No updates available")).toBeInTheDocument();
    expect(
      within(box).getByText("You are running the latest available version of Ombrevale Wallet."),
    ).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "What's included" })).toBeNull();
    expect(screen.getByText("Ombrevale Wallet")).toBeInTheDocument();
    expect(screen.getByText("Fenn Moor Systems Ltd")).toBeInTheDocument();
  });

  it("checks again on demand, with the button disabled while it runs", async () => {
    await showScreen();
    let answer: (value: unknown) => void = () => undefined;
    fake.handle("check_trusted_update", () => new Promise((resolve) => (answer = resolve)));
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    const button = screen.getByRole("button", { name: "Checking for updates…" });
    expect(button).toBeDisabled();
    expect(screen.getByRole("status")).toHaveTextContent("Checking for updates…");

    act(() => answer({ version: "1.2.0", notes: "Notes" }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("button", { name: "Check for Updates" })).toBeEnabled();
    expect(tile("Available version")).toBe("1.2.0");
    expect(fake.argsOf("check_trusted_update")).toHaveLength(2);
  });

  it.each([
    ["fr-CA", "Mises à jour", "Aucune mise à jour disponible"],
    ["en-CA", "Updates", "No updates available"],
    ["ja", "アップデート", "利用可能なアップデートはありません"],
  ] as const)("speaks %s", async (locale, title, noUpdates) => {
    await showScreen(undefined, locale);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
    expect(screen.getByText(noUpdates)).toBeInTheDocument();
  });
});
