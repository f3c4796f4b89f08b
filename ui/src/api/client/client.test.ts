// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { renderHook, waitFor } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { jsonReply, installScriptedFetch } from "../../testing/scripted-fetch";
import { setAuthTokenGetter } from "../custom-fetch";
import { createQueryClient } from "../query-client";
import {
  getActivity,
  getGetActivityQueryKey,
  getGetActivityQueryOptions,
  getGetActivityUrl,
} from "./activity";
import { accessPresentationKey } from "../access-presentation";
import { ReplyShapeError } from "../reply-schema";
import { toServiceFailure } from "../service-failure";
import { getBitcoinBalance, getGetBitcoinBalanceQueryOptions } from "./bitcoin-balance";
import { getBitcoinFiatRates, getGetBitcoinFiatRatesQueryOptions } from "./bitcoin-fiat-rates";
import { getBitcoinOperationalStatus, getGetBitcoinOperationalStatusQueryOptions } from "./bitcoin-status";
import {
  getGetWalletPreferencesQueryOptions,
  getWalletPreferences,
  updateWalletPreferences,
  useGetWalletPreferences,
} from "./wallet-preferences";
import { getGetWalletSummaryQueryOptions, getWalletSummary } from "./wallet-summary";

const service = installScriptedFetch();

afterEach(() => {
  setAuthTokenGetter(null);
  vi.useRealTimers();
});

describe("query strings", () => {
  it.each([
    [undefined, "/api/activity"],
    [{}, "/api/activity"],
    [{ page: undefined, sort: undefined }, "/api/activity"],
    [{ pageSize: 25 }, "/api/activity?pageSize=25"],
    // The record's own order, not a fixed one; null travels as text.
    [{ page: 2, pageSize: 100, sort: "newest" as const }, "/api/activity?page=2&pageSize=100&sort=newest"],
    [{ sort: "oldest" as const, search: null, page: undefined, type: "incoming" }, "/api/activity?sort=oldest&search=null&type=incoming"],
    [{ search: "a b&c=d" }, "/api/activity?search=a+b%26c%3Dd"],
  ])("%o is sent as %s", async (params, url) => {
    expect(getGetActivityUrl(params)).toBe(url);
    service.expect("GET", url, jsonReply(200, { items: [], total: 0, page: 1 }));
    await getActivity(params);
  });
});

describe("query keys", () => {
  it("end in the signed-in wallet, or no-session", () => {
    expect(getGetWalletSummaryQueryOptions("w-1").queryKey).toEqual(["/api/wallet/summary", "authenticated-wallet", "w-1"]);
    expect(getGetWalletPreferencesQueryOptions(null).queryKey).toEqual(["/api/wallet/preferences", "authenticated-wallet", "no-session"]);
    expect(getGetBitcoinBalanceQueryOptions("w-1").queryKey).toEqual(["/api/bitcoin/balance", "authenticated-wallet", "w-1"]);
    expect(getGetActivityQueryOptions("w-1", { pageSize: 25 }).queryKey).toEqual(["/api/activity", { pageSize: 25 }, "authenticated-wallet", "w-1"]);
    expect(getGetActivityQueryKey()).toEqual(["/api/activity"]);
  });

  it("leave the wallet out of public reads", () => {
    expect(getGetBitcoinFiatRatesQueryOptions().queryKey).toEqual(["/api/market/btc-rates"]);
    expect(getGetBitcoinOperationalStatusQueryOptions().queryKey).toEqual(["/api/bitcoin/status"]);
  });

  it("do not run a wallet read without a signed-in wallet", () => {
    expect(getGetWalletSummaryQueryOptions(null).enabled).toBe(false);
    expect(getGetWalletSummaryQueryOptions("w-1").enabled).toBe(true);
  });
});

describe("signing in for generated reads", () => {
  it("a public read never asks for a session", async () => {
    const getter = vi.fn(() => "token");
    setAuthTokenGetter(getter, { required: true });
    service.expect("GET", "/api/market/btc-rates", jsonReply(200, { rates: [] }));
    await getBitcoinFiatRates();
    expect(getter).not.toHaveBeenCalled();
  });

  it("a wallet read signs in first", async () => {
    const signIn = vi.fn(() => Promise.resolve("fresh-token"));
    setAuthTokenGetter(signIn, { required: true });
    service.expect("GET", "/api/wallet/summary", (request) => {
      expect(signIn).toHaveBeenCalledOnce();
      expect(request.headers.get("authorization")).toBe("Bearer fresh-token");
      return jsonReply(200, { walletId: "w-1", walletName: "Mine" });
    });
    await expect(getWalletSummary()).resolves.toEqual({ walletId: "w-1", walletName: "Mine" });
  });

  it("a preferences save sends the changed members as JSON", async () => {
    service.expect("PUT", "/api/wallet/preferences", (request) => {
      expect(request.headers.get("content-type")).toBe("application/json");
      expect(request.body).toBe('{"theme":"light","preferredFiat":"EUR"}');
      return jsonReply(200, { theme: "light", preferredFiat: "EUR" });
    });
    await updateWalletPreferences({ theme: "light", preferredFiat: "EUR" });
  });
});

describe("replies checked against each operation's schema", () => {
  // Each operation with a reply that fits (absent optional members included)
  // and one that does not, with the member at fault.
  it.each<[string, string, () => Promise<unknown>, unknown, unknown, string]>([
    ["summary", "/api/wallet/summary", () => getWalletSummary(), { walletId: "w", walletName: "n" }, { walletId: 7, walletName: "n" }, "walletId"],
    ["preferences", "/api/wallet/preferences", () => getWalletPreferences(), {}, { theme: "blue" }, "theme"],
    ["activity", "/api/activity", () => getActivity(), { items: [{ id: "a" }], total: 1, page: 1 }, { items: [{ title: "no id" }], total: 1, page: 1 }, "items.0.id"],
    ["balance", "/api/bitcoin/balance", () => getBitcoinBalance(), { availableSats: "0" }, { availableSats: 0 }, "availableSats"],
    ["rates", "/api/market/btc-rates", () => getBitcoinFiatRates(), { rates: [] }, { rates: [{ currency: "XXX", rateMinorPerBtc: "1", timestamp: "t", stale: false }] }, "rates.0.currency"],
    ["status", "/api/bitcoin/status", () => getBitcoinOperationalStatus(), { available: true, configuredNetwork: "regtest", chain: "regtest", chainCurrent: true, verificationProgress: 1 }, { available: "yes" }, "available"],
  ])("%s: a fitting reply passes, one that does not is a service failure naming the member", async (_name, url, call, fits, misfits, member) => {
    service.expect("GET", url, jsonReply(200, fits));
    await expect(call()).resolves.toEqual(fits);
    service.expect("GET", url, jsonReply(200, misfits));
    const error = await call().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ReplyShapeError);
    expect(toServiceFailure(error)).toEqual({
      tag: "unexpected-content",
      message: expect.stringContaining(`unexpected content at ${url} (${member}`) as unknown,
    });
    expect(accessPresentationKey(error)).toBe("serviceBody");
  });

  it("drops members a newer service adds, and refuses a reply that is no record", async () => {
    service.expect("GET", "/api/wallet/summary", jsonReply(200, { walletId: "w", walletName: "n", extra: { deep: 1 } }));
    await expect(getWalletSummary()).resolves.toEqual({ walletId: "w", walletName: "n" });
    service.expect("PUT", "/api/wallet/preferences", jsonReply(200, ["not", "a", "record"]));
    await expect(updateWalletPreferences({ theme: "dark" })).rejects.toThrow(
      "Ombrevale API returned unexpected content at /api/wallet/preferences ((reply)).",
    );
  });
});

describe("the query cache", () => {
  it("retries a failed read three times after 1, 2 and 4 seconds", async () => {
    vi.useFakeTimers();
    const client = createQueryClient();
    for (let i = 0; i < 4; i += 1) {
      service.expect("GET", "/api/bitcoin/status", jsonReply(503, { error: "down" }));
    }
    const read = client.fetchQuery(getGetBitcoinOperationalStatusQueryOptions()).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(service.sent).toHaveLength(1);
    for (const [wait, count] of [[1000, 2], [2000, 3], [4000, 4]] as const) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(service.sent).toHaveLength(count - 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(service.sent).toHaveLength(count);
    }
    expect(await read).toMatchObject({ name: "ApiError", status: 503 });
    client.clear();
  });

  it("never retries a write", async () => {
    const client = createQueryClient();
    service.expect("PUT", "/api/wallet/preferences", jsonReply(500, { error: "boom" }));
    const mutation = client.getMutationCache().build(client, {
      mutationFn: () => updateWalletPreferences({ theme: "dark" }),
    });
    await expect(mutation.execute(undefined)).rejects.toMatchObject({ status: 500 });
  });

  it("reads the preferences through the hook once a wallet is signed in", async () => {
    const client = createQueryClient();
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, children);
    const { result, rerender } = renderHook(({ id }: { id: string | null }) => useGetWalletPreferences(id), {
      wrapper,
      initialProps: { id: null as string | null },
    });
    expect(result.current.fetchStatus).toBe("idle");
    service.expect("GET", "/api/wallet/preferences", jsonReply(200, { theme: "system" }));
    rerender({ id: "w-1" });
    await waitFor(() => expect(result.current.data).toEqual({ theme: "system" }));
    client.clear();
  });
});
