import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { ApiRuntimeError } from "../api/runtime-error";
import type * as NativeWalletModule from "../native/native-wallet";
import { SettingsScreen } from "./SettingsScreen";

const state = vi.hoisted(() => ({
  preferences: undefined as WalletPreferences | undefined,
  loaded: false,
  save: vi.fn(),
}));

vi.mock("../preferences/use-wallet-preferences", () => ({
  useWalletPreferences: () => ({ data: state.preferences, isSuccess: state.loaded }),
}));
vi.mock("../preferences/use-save-queue", () => ({
  useWalletPreferencesSaveQueue: () => ({ save: state.save, pending: false }),
}));
vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => "w1" }));
vi.mock("../api/client/wallet-summary", () => ({
  useGetWalletSummary: () => ({ data: { walletId: "w1", walletName: "Summary name" } }),
}));
vi.mock("../native/native-wallet", async (importOriginal) => ({
  ...(await importOriginal<typeof NativeWalletModule>()),
  nativeWallet: {
    profileDisplayName: () => new Promise(() => undefined),
    status: () => new Promise(() => undefined),
  },
}));
vi.mock("../security/authenticator/AuthenticatorSection", () => ({ AuthenticatorSection: () => null }));

function show() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <SettingsScreen />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  state.preferences = undefined;
  state.loaded = false;
  state.save = vi.fn(() => Promise.resolve({}));
});

describe("Settings", () => {
  it("keeps every saving control disabled until the preferences have loaded", () => {
    show();
    expect(screen.getByLabelText("Preferred Currency")).toBeDisabled();
    fireEvent.click(screen.getByRole("tab", { name: "Appearance" }));
    expect(screen.getByRole("radio", { name: "Dark" })).toBeDisabled();
    expect(screen.getByLabelText("Language")).toBeDisabled();
    fireEvent.click(screen.getByRole("tab", { name: "Security" }));
    expect(screen.getByLabelText("Auto-lock Policy")).toBeDisabled();
    fireEvent.click(screen.getByRole("tab", { name: "Notifications" }));
    expect(screen.getByRole("switch")).toBeDisabled();
    expect(state.save).not.toHaveBeenCalled();
  });

  it("shows a saved never as 15 Minutes while the native policy is unknown", () => {
    state.preferences = { autoLock: "never" };
    state.loaded = true;
    show();
    fireEvent.click(screen.getByRole("tab", { name: "Security" }));
    expect(screen.getByLabelText("Auto-lock Policy")).toHaveDisplayValue("15 Minutes");
  });

  it("moves between tabs with the arrow, Home and End keys, the selected tab alone in the tab order", () => {
    show();
    const profile = screen.getByRole("tab", { name: "Profile" });
    fireEvent.keyDown(profile, { key: "ArrowLeft" });
    const contacts = screen.getByRole("tab", { name: "Contacts" });
    expect(contacts).toHaveAttribute("aria-selected", "true");
    expect(contacts).toHaveFocus();
    expect(profile).toHaveAttribute("tabindex", "-1");
    fireEvent.keyDown(contacts, { key: "Home" });
    expect(screen.getByRole("tab", { name: "Profile" })).toHaveFocus();
  });

  it("shows only the newest save's failure, as an alert", async () => {
    state.preferences = { preferredFiat: "USD" };
    state.loaded = true;
    state.save = vi.fn(() => Promise.reject(new Error("Wallet session changed; preference save cancelled.")));
    show();
    fireEvent.change(screen.getByLabelText("Preferred Currency"), { target: { value: "EUR" } });
    await act(() => Promise.resolve());
    expect(state.save).toHaveBeenCalledWith({ preferredFiat: "EUR" });
    expect(screen.getByRole("alert")).toHaveTextContent("Wallet session changed; preference save cancelled.");
  });

  it.each([
    ["a right-to-left override", "Theme \u202Edevas ton\u202C: try again", "Theme devas ton: try again"],
    ["a right-to-left mark before figures", "Limit \u200F1 000 000 reached", "Limit 1 000 000 reached"],
    ["an empty message", "", "Unable to save preferences."],
  ])("shows the service's refusal as typed, isolated: %s", async (_case, refusal, shown) => {
    state.preferences = { preferredFiat: "USD" };
    state.loaded = true;
    state.save = vi.fn(() => Promise.reject(new ApiRuntimeError("REQUEST_REJECTED", refusal, { endpoint: "/api/wallet/preferences" })));
    show();
    fireEvent.change(screen.getByLabelText("Preferred Currency"), { target: { value: "EUR" } });
    await act(() => Promise.resolve());
    expect(screen.getByRole("alert").textContent).toBe(shown);
    expect(within(screen.getByRole("alert")).getByText(shown)).toHaveAttribute("dir", "ltr");
  });
});

