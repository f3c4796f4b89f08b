import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { installScriptedFetch, jsonReply } from "../testing/scripted-fetch";
import { walletPreferencesQueryKey } from "./preferences-key";
import { SESSION_CHANGED_MESSAGE } from "./save-queue";
import { useWalletPreferencesSaveQueue } from "./use-save-queue";

const identity = vi.hoisted(() => ({ current: null as string | null }));
vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => identity.current }));
vi.mock("../session/service-session", () => ({ getWalletSessionIdentitySnapshot: () => identity.current }));

const service = installScriptedFetch();
const STORED: WalletPreferences = { theme: "dark", preferredFiat: "GBP" };

function renderSaver() {
  const client = new QueryClient();
  client.setQueryData(walletPreferencesQueryKey("w-1"), STORED);
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const view = renderHook(() => useWalletPreferencesSaveQueue(), { wrapper });
  return { ...view, cached: () => client.getQueryData<WalletPreferences>(walletPreferencesQueryKey("w-1")) };
}

beforeEach(() => {
  identity.current = "w-1";
});

describe("useWalletPreferencesSaveQueue", () => {
  it("saves through the service and is pending until the reply", async () => {
    service.expect("PUT", "/api/wallet/preferences", (request) => {
      expect(JSON.parse(request.body ?? "")).toEqual({ theme: "light", preferredFiat: "GBP" });
      return jsonReply(200, { theme: "light", preferredFiat: "GBP" });
    });
    const view = renderSaver();
    let saved: Promise<WalletPreferences> | undefined;
    act(() => {
      saved = view.result.current.save({ theme: "light" });
    });
    expect(view.result.current.pending).toBe(true);
    await expect(saved).resolves.toEqual({ theme: "light", preferredFiat: "GBP" });
    await waitFor(() => expect(view.result.current.pending).toBe(false));
    expect(view.cached()?.theme).toBe("light");
  });

  it.each([
    ["the wallet changes", (view: ReturnType<typeof renderSaver>) => {
      identity.current = "w-2";
      view.rerender();
    }],
    ["the page closes", (view: ReturnType<typeof renderSaver>) => view.unmount()],
  ])("when %s, aborts the running save and fails the waiting one", async (_, leave) => {
    service.expect("PUT", "/api/wallet/preferences", "hang");
    const view = renderSaver();
    const saves = [view.result.current.save({ theme: "light" }), view.result.current.save({ language: "de" })];
    const outcomes = saves.map((save) => save.catch((error: unknown) => (error as Error).message));
    await waitFor(() => expect(service.sent).toHaveLength(1));
    expect(view.cached()?.theme).toBe("light");
    act(() => leave(view));
    expect(service.sent[0]?.signal?.aborted).toBe(true);
    expect(await Promise.all(outcomes)).toEqual([SESSION_CHANGED_MESSAGE, SESSION_CHANGED_MESSAGE]);
    expect(service.sent).toHaveLength(1);
    expect(view.cached()).toEqual(STORED);
  });
});
