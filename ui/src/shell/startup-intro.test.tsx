import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { INTRO_LABEL, INTRO_MS, StartupIntro } from "./startup-intro";

let uninstall: (() => void) | undefined;

function reducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduce && query === "(prefers-reduced-motion: reduce)",
    media: query,
  }));
}

function mountIntro() {
  render(
    <StartupIntro>
      <button type="button">Wallet</button>
    </StartupIntro>,
  );
  return screen.getByText("Wallet").parentElement as HTMLElement;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  uninstall?.();
  uninstall = undefined;
  vi.useRealTimers();
});

describe("StartupIntro", () => {
  it("shows nothing over the application in an ordinary browser", () => {
    reducedMotion(false);
    const app = mountIntro();
    expect(screen.queryByRole("status")).toBeNull();
    expect(app).toHaveClass("kel-app-ready");
    expect(app).not.toHaveAttribute("inert");
    expect(screen.getByRole("button", { name: "Wallet" })).toBeInTheDocument();
  });

  it("covers the application for 5.9 s inside the desktop program", async () => {
    uninstall = installFakePageApi(createFakePageApi());
    reducedMotion(false);
    const app = mountIntro();
    const overlay = screen.getByRole("status", { name: INTRO_LABEL });
    expect(overlay).toHaveClass("kel-intro");
    for (const [text, className] of [
      ["FENN MOOR", "kel-title"],
      ["SYSTEMS LTD", "kel-subtitle"],
      ["OMBREVALE", "kel-product"],
    ]) {
      expect(screen.getByText(text as string)).toHaveClass(className as string);
    }
    expect(overlay).toHaveTextContent("APPLYING SECURITY");
    // Rendered from the start, but out of reach while the overlay shows.
    expect(app).toHaveAttribute("inert");
    expect(app).toHaveAttribute("aria-hidden", "true");
    expect(screen.queryByRole("button", { name: "Wallet" })).toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(INTRO_MS - 1));
    expect(screen.getByRole("status")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByRole("status")).toBeNull();
    expect(app).not.toHaveAttribute("inert");
    expect(app).not.toHaveAttribute("aria-hidden");
  });

  it("never shows to a user who asked for reduced motion", () => {
    uninstall = installFakePageApi(createFakePageApi());
    reducedMotion(true);
    const app = mountIntro();
    expect(screen.queryByRole("status")).toBeNull();
    expect(app).not.toHaveAttribute("inert");
  });
});
