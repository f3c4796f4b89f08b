import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { WalletPreferences } from "../api/client/wallet-preferences";
import { walletPreferencesQueryKey } from "./preferences-key";
import type { PutWalletPreferences } from "./save-queue";
import {
  LOAD_FIRST_MESSAGE,
  SESSION_CHANGED_MESSAGE,
  SESSION_REQUIRED_MESSAGE,
  WalletPreferencesSaveQueue,
} from "./save-queue";

interface PutCall {
  readonly body: WalletPreferences;
  readonly signal: AbortSignal;
  readonly answer: (reply: WalletPreferences) => void;
  readonly fail: (error: Error) => void;
}

const STORED: WalletPreferences = { theme: "dark", language: "fr", preferredFiat: "GBP" };
const KEY = walletPreferencesQueryKey("w-1");

function setup(options: { stored?: WalletPreferences | null; walletId?: string | null } = {}) {
  const queryClient = new QueryClient();
  const stored = options.stored === undefined ? STORED : options.stored;
  if (stored !== null) {
    queryClient.setQueryData(KEY, stored);
  }
  const identity = { current: "w-1" as string | null };
  const puts: PutCall[] = [];
  const put: PutWalletPreferences = (body, { signal }) =>
    new Promise((answer, fail) => {
      puts.push({ body, signal, answer, fail });
      signal.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")));
    });
  const queue = new WalletPreferencesSaveQueue({
    queryClient,
    walletId: options.walletId === undefined ? "w-1" : options.walletId,
    currentWalletId: () => identity.current,
    put,
  });
  return {
    queryClient,
    identity,
    puts,
    queue,
    cached: () => queryClient.getQueryData<WalletPreferences>(KEY),
    /** The nth PUT, which must have been sent. */
    put(index: number): PutCall {
      const call = puts[index];
      if (call === undefined) {
        throw new Error(`PUT ${String(index)} was not sent`);
      }
      return call;
    },
  };
}

/** Lets every queued promise reaction run. */
const settle = () => vi.advanceTimersByTimeAsync(0);

/** The outcome of a save, so a rejection is never left unhandled while a test waits. */
function outcome(save: Promise<WalletPreferences>) {
  return save.then(
    (reply) => ({ reply }),
    (error: unknown) => ({ error: error instanceof Error ? error.message : String(error) }),
  );
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("saving one change after another", () => {
  it("sends the second PUT only after the first answered, and keeps both", async () => {
    const s = setup();
    const first = outcome(s.queue.save({ theme: "light" }));
    const second = outcome(s.queue.save({ notificationsEnabled: true }));
    expect(s.cached()?.theme).toBe("light");
    expect(s.queue.pending).toBe(true);
    await settle();
    expect(s.puts.map((p) => p.body)).toEqual([{ theme: "light", preferredFiat: "GBP" }]);

    s.put(0).answer({ ...STORED, theme: "light" });
    await settle();
    expect(await first).toEqual({ reply: { ...STORED, theme: "light" } });
    expect(s.puts.map((p) => p.body)).toEqual([
      { theme: "light", preferredFiat: "GBP" },
      { notificationsEnabled: true, preferredFiat: "GBP" },
    ]);
    expect(s.queue.pending).toBe(true);

    s.put(1).answer({ ...STORED, theme: "light", notificationsEnabled: true });
    await settle();
    expect(await second).toEqual({ reply: { ...STORED, theme: "light", notificationsEnabled: true } });
    expect(s.cached()).toEqual({ ...STORED, theme: "light", notificationsEnabled: true });
    expect(s.queue.pending).toBe(false);
  });

  it("keeps a language asked during a currency save when the currency reply arrives", async () => {
    const s = setup();
    const currency = outcome(s.queue.save({ preferredFiat: "EUR" }));
    const language = outcome(s.queue.save({ language: "de" }));
    await settle();
    s.put(0).answer({ ...STORED, preferredFiat: "EUR" });
    await settle();
    expect(s.cached()).toEqual({ theme: "dark", language: "de", preferredFiat: "EUR" });
    // The waiting save carries the currency just confirmed.
    expect(s.put(1).body).toEqual({ language: "de", preferredFiat: "EUR" });
    s.put(1).answer({ ...STORED, preferredFiat: "EUR", language: "de" });
    expect(await currency).toHaveProperty("reply");
    expect(await language).toHaveProperty("reply");
  });

  it("stops a re-read in flight from replacing the changes on show", async () => {
    const s = setup();
    let reread: (record: WalletPreferences) => void = () => undefined;
    const refetch = s.queryClient.fetchQuery({
      queryKey: KEY,
      queryFn: () => new Promise<WalletPreferences>((resolve) => (reread = resolve)),
    });
    void s.queue.save({ theme: "light" });
    reread({ ...STORED, theme: "dark" });
    await refetch;
    await settle();
    expect(s.cached()?.theme).toBe("light");
  });
});

describe("a failed save", () => {
  it("turns a lone theme change back to the confirmed theme", async () => {
    const s = setup();
    const save = outcome(s.queue.save({ theme: "light" }));
    await settle();
    s.put(0).fail(new Error("HTTP 500"));
    expect(await save).toEqual({ error: "HTTP 500" });
    expect(s.cached()).toEqual(STORED);
    expect(s.queue.pending).toBe(false);
  });

  it("removes the theme again when the confirmed record had none", async () => {
    const s = setup({ stored: { language: "fr" } });
    const save = outcome(s.queue.save({ theme: "light" }));
    await settle();
    s.put(0).fail(new Error("HTTP 500"));
    await save;
    expect(s.cached()).toEqual({ language: "fr" });
  });

  it("leaves the theme of a waiting theme save on show, and does not stop that save", async () => {
    const s = setup();
    const failed = outcome(s.queue.save({ theme: "light" }));
    const waiting = outcome(s.queue.save({ theme: "system" }));
    expect(s.cached()?.theme).toBe("system");
    await settle();
    s.put(0).fail(new Error("HTTP 500"));
    expect(await failed).toEqual({ error: "HTTP 500" });
    expect(s.cached()?.theme).toBe("system");
    await settle();
    expect(s.put(1).body).toEqual({ theme: "system", preferredFiat: "GBP" });
    s.put(1).answer({ ...STORED, theme: "system" });
    expect(await waiting).toHaveProperty("reply");
    expect(s.cached()?.theme).toBe("system");
  });

  it("takes its change back out of a record laid over an earlier reply", async () => {
    const s = setup();
    void s.queue.save({ preferredFiat: "EUR" });
    const language = outcome(s.queue.save({ language: "de" }));
    await settle();
    s.put(0).answer({ ...STORED, preferredFiat: "EUR" });
    await settle();
    expect(s.cached()?.language).toBe("de");
    s.put(1).fail(new Error("HTTP 400"));
    expect(await language).toEqual({ error: "HTTP 400" });
    expect(s.cached()).toEqual({ ...STORED, preferredFiat: "EUR" });
  });
});

describe("refusing a save", () => {
  it.each([
    ["no signed-in wallet for the page", { walletId: null }, "w-1", SESSION_REQUIRED_MESSAGE],
    ["no signed-in wallet now", {}, null, SESSION_REQUIRED_MESSAGE],
    ["another wallet signed in", {}, "w-2", SESSION_CHANGED_MESSAGE],
    ["preferences not loaded", { stored: null }, "w-1", LOAD_FIRST_MESSAGE],
  ] as const)("%s", async (_, options: Parameters<typeof setup>[0], current, message) => {
    const s = setup(options);
    s.identity.current = current;
    expect(await outcome(s.queue.save({ theme: "light" }))).toEqual({ error: message });
    await settle();
    expect(s.puts).toHaveLength(0);
    expect(s.queue.pending).toBe(false);
    expect(s.cached()?.theme).toBe(options?.stored === null ? undefined : "dark");
  });
});

describe("the preferred currency of the PUT body", () => {
  it.each([
    ["the change's own", STORED, { preferredFiat: "JPY" }, { preferredFiat: "JPY" }],
    ["the confirmed record's", STORED, { theme: "light" }, { theme: "light", preferredFiat: "GBP" }],
    ["none when neither has one", { theme: "dark" }, { language: "de" }, { language: "de" }],
  ] as const)("is %s", async (_, stored, changes, body) => {
    const s = setup({ stored });
    void s.queue.save(changes);
    await settle();
    expect(s.put(0).body).toEqual(body);
    s.put(0).answer({ ...stored, ...body });
  });
});

describe("a closed page or a changed wallet", () => {
  it("on dispose aborts the running save, fails the waiting ones and shows the confirmed theme", async () => {
    const s = setup();
    const running = outcome(s.queue.save({ theme: "light" }));
    const waiting = [
      outcome(s.queue.save({ language: "de" })),
      outcome(s.queue.save({ theme: "system" })),
    ];
    await settle();
    s.queue.dispose();
    expect(s.put(0).signal.aborted).toBe(true);
    expect(s.cached()).toEqual(STORED);
    for (const save of [running, ...waiting]) {
      expect(await save).toEqual({ error: SESSION_CHANGED_MESSAGE });
    }
    expect(s.puts).toHaveLength(1);
    expect(s.cached()).toEqual(STORED);
    expect(s.queue.pending).toBe(false);
    expect(await outcome(s.queue.save({ language: "de" }))).toEqual({ error: SESSION_CHANGED_MESSAGE });
  });

  it("drops a reply that arrives after the wallet changed and sends nothing more", async () => {
    const s = setup();
    const running = outcome(s.queue.save({ theme: "light" }));
    const waiting = outcome(s.queue.save({ language: "de" }));
    await settle();
    s.identity.current = "w-2";
    s.put(0).answer({ ...STORED, theme: "light" });
    expect(await running).toEqual({ error: SESSION_CHANGED_MESSAGE });
    expect(await waiting).toEqual({ error: SESSION_CHANGED_MESSAGE });
    expect(s.puts).toHaveLength(1);
    expect(s.cached()).toEqual(STORED);
  });
});
