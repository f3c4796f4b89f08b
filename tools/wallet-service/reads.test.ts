// @vitest-environment node
import { describe, expect, it } from "vitest";

import type { ActivityItem } from "./store";
import { call, signIn, testService } from "./test-support";

describe("wallet reads", () => {
  it("summarises the wallet's balances", async () => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    service.store.requireWallet(walletId).balances = { confirmedDepositSats: 150_000_000n, privateSats: 2_500n, pendingSats: 1n };
    const reply = await call(service, "GET", "/api/wallet/summary", { token });
    expect(reply.json).toMatchObject({
      walletId,
      walletName: "Test Wallet",
      btcBalance: 1.5,
      confirmedDepositSats: "150000000",
      availableSats: "2500",
      privateBalance: 0.000025,
      pendingSats: "1",
    });
    const balance = await call(service, "GET", "/api/bitcoin/balance", { token });
    expect(balance.json?.availableSats).toBe("150000000");
  });

  it("stores changed preferences and answers the whole record", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    // A new wallet has no language of its own, so the one chosen on the computer stays.
    expect((await call(service, "GET", "/api/wallet/preferences", { token })).json).not.toHaveProperty("language");
    const reply = await call(service, "PUT", "/api/wallet/preferences", { token, body: { theme: "light", language: "ar", preferredFiat: "EUR" } });
    expect(reply.json).toMatchObject({ theme: "light", language: "ar", preferredFiat: "EUR", autoLock: "15m" });
    expect((await call(service, "GET", "/api/wallet/preferences", { token })).json?.theme).toBe("light");
  });

  it.each([{ theme: "pink" }, { autoLock: "5m" }, { preferredFiat: "XBT" }, { notificationsEnabled: "yes" }, { nickname: "x" }])(
    "refuses the preference change %o and keeps the record",
    async (change) => {
      const { service } = testService();
      const { token } = await signIn(service);
      const reply = await call(service, "PUT", "/api/wallet/preferences", { token, body: { theme: "system", ...change } });
      expect([reply.status, reply.json?.code]).toEqual([400, "INVALID_REQUEST"]);
      expect((await call(service, "GET", "/api/wallet/preferences", { token })).json?.theme).toBe("dark");
    },
  );

  it("answers public reads without a session", async () => {
    const { service } = testService();
    const rates = await call(service, "GET", "/api/market/btc-rates");
    expect((rates.json?.rates as { currency: string }[]).map((r) => r.currency)).toContain("USD");
    service.market.bitcoinStatus = { ...service.market.bitcoinStatus, chainCurrent: false };
    expect((await call(service, "GET", "/api/bitcoin/status")).json?.chainCurrent).toBe(false);
    expect((await call(service, "GET", "/api/healthz")).json).toEqual({ ok: true });
  });
});

describe("activity pages", () => {
  const item = (n: number, amountSats: string, extra: Partial<ActivityItem> = {}): ActivityItem => ({
    id: `tx-${String(n)}`,
    title: `Payment ${String(n)}`,
    description: `umbra1 payment number ${String(n)}`,
    direction: amountSats.startsWith("-") ? "outgoing" : "incoming",
    status: "completed",
    transactionType: "private",
    amountSats,
    createdAt: new Date(Date.UTC(2026, 0, n)).toISOString(),
    ...extra,
  });
  const items = [item(1, "500"), item(2, "-7000", { status: "failed" }), item(3, "30", { transactionType: "external-bitcoin" }), ...Array.from({ length: 27 }, (_, i) => item(i + 4, "1"))];

  it.each<[string, string, string[], number]>([
    ["newest first by default", "", ["tx-30", "tx-29"], 30],
    ["oldest first", "?sort=oldest", ["tx-1", "tx-2", "tx-3"], 30],
    ["highest amount, by magnitude", "?sort=highest", ["tx-2", "tx-1", "tx-3"], 30],
    ["the second page", "?sort=oldest&page=2&pageSize=25", ["tx-26", "tx-27", "tx-28", "tx-29", "tx-30"], 30],
    ["a search", "?search=PAYMENT%203", ["tx-30", "tx-3"], 2],
    ["a type", "?type=outgoing", ["tx-2"], 1],
    ["a transfer type", "?type=external-bitcoin", ["tx-3"], 1],
    ["a status", "?status=failed", ["tx-2"], 1],
    ["a minimum amount", "?minAmountSats=31&sort=oldest", ["tx-1", "tx-2"], 2],
    ["an exact amount", "?amountSats=7000", ["tx-2"], 1],
    ["a date range", "?from=2026-01-02T00:00:00.000Z&to=2026-01-03T23:59:59.999999Z&sort=oldest", ["tx-2", "tx-3"], 2],
  ])("%s", async (_name, query, firstIds, total) => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    service.store.requireWallet(walletId).activity = items;
    const reply = await call(service, "GET", `/api/activity${query}`, { token });
    const page = reply.json as { items: ActivityItem[]; total: number };
    expect(page.items.slice(0, firstIds.length).map((i) => i.id)).toEqual(firstIds);
    expect(page.total).toBe(total);
  });

  it("gives each entry its kind: its own, else received or sent by direction", async () => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    service.store.requireWallet(walletId).activity = [item(1, "500"), item(2, "-70"), item(3, "0", { type: "security" })];
    const reply = await call(service, "GET", "/api/activity?sort=oldest&pageSize=25", { token });
    const page = reply.json as { items: ActivityItem[] };
    expect(page.items.map((i) => [i.id, i.type])).toEqual([["tx-1", "received"], ["tx-2", "sent"], ["tx-3", "security"]]);
  });

  it.each(["?sort=random", "?page=0", "?pageSize=10", "?page=abc", "?minAmountSats=-1", "?from=someday"])(
    "refuses %s",
    async (query) => {
      const { service } = testService();
      const { token } = await signIn(service);
      expect((await call(service, "GET", `/api/activity${query}`, { token })).status).toBe(400);
    },
  );
});

describe("entity tags", () => {
  it("answers 304 while the content is unchanged, and a new tag once it changes", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    const first = await call(service, "GET", "/api/wallet/preferences", { token });
    const tag = first.headers.etag ?? "";
    expect(tag).toMatch(/^"[\w-]{27}"$/);

    for (const ifNoneMatch of [tag, `W/${tag}`, `"other", ${tag}`, "*"]) {
      const again = await call(service, "GET", "/api/wallet/preferences", { token, headers: { "if-none-match": ifNoneMatch } });
      expect([again.status, again.raw.body, again.headers.etag]).toEqual([304, "", tag]);
    }

    await call(service, "PUT", "/api/wallet/preferences", { token, body: { theme: "light" } });
    const changed = await call(service, "GET", "/api/wallet/preferences", { token, headers: { "if-none-match": tag } });
    expect(changed.status).toBe(200);
    expect(changed.headers.etag).not.toBe(tag);
  });

  it("tags neither writes nor refusals", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    const write = await call(service, "PUT", "/api/wallet/preferences", { token, body: {} });
    const refusal = await call(service, "GET", "/api/wallet/summary");
    expect([write.headers.etag, refusal.headers.etag]).toEqual([undefined, undefined]);
  });
});

describe("the client announcement", () => {
  const live = { version: 4, state: "live", message: "Maintenance tonight.\nSends pause at 22:00." };

  it("answers null without a session, and a live record with an ETag and 304 while unchanged", async () => {
    const { service } = testService();
    const none = await call(service, "GET", "/api/wallet/announcement?locale=en-US");
    expect([none.status, none.raw.body]).toEqual([200, "null"]);

    service.announcements.set(live);
    const shown = await call(service, "GET", "/api/wallet/announcement?locale=en-US", { headers: { origin: "app://localhost" } });
    expect(shown.json).toEqual(live);
    const tag = shown.headers.etag ?? "";
    expect(tag).not.toBe("");
    expect(shown.headers["access-control-expose-headers"]).toBe("ETag");

    const again = await call(service, "GET", "/api/wallet/announcement?locale=en-US", { headers: { "if-none-match": tag } });
    expect([again.status, again.raw.body]).toEqual([304, ""]);
  });

  it("answers a locale's own announcement before the general one", async () => {
    const { service } = testService();
    service.announcements.set(live);
    service.announcements.set({ ...live, message: "Maintenance ce soir." }, "fr");
    service.announcements.set(null, "de");
    const message = async (locale: string) =>
      (await call(service, "GET", `/api/wallet/announcement?locale=${locale}`)).json?.message;
    expect(await message("fr")).toBe("Maintenance ce soir.");
    expect(await message("it")).toBe(live.message);
    expect((await call(service, "GET", "/api/wallet/announcement?locale=de")).raw.body).toBe("null");
    service.announcements.clear();
    expect((await call(service, "GET", "/api/wallet/announcement?locale=fr")).raw.body).toBe("null");
  });
});
