// @vitest-environment node
import { randomUUID } from "node:crypto";

import { describe, expect, it } from "vitest";

import { call, signIn, testService } from "./test-support";

describe("bearer sessions", () => {
  const missing = { code: "SESSION_REQUIRED", error: "missing bearer session" };
  const invalid = { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" };

  it.each<[string, (token: string) => Record<string, string>, (s: ReturnType<typeof testService>, token: string) => Promise<void> | void, object]>([
    ["no authorization", () => ({}), () => undefined, missing],
    ["an empty bearer", () => ({ authorization: "Bearer " }), () => undefined, missing],
    ["another scheme", (t) => ({ authorization: `Basic ${t}` }), () => undefined, missing],
    ["an unknown token", () => ({ authorization: "Bearer not-a-token" }), () => undefined, invalid],
    ["an expired token", (t) => ({ authorization: `Bearer ${t}` }), ({ clock }) => clock.advance(900_000), invalid],
    ["a revoked token", (t) => ({ authorization: `Bearer ${t}` }), async ({ service }, t) => {
      await call(service, "POST", "/api/auth/session/revoke", { token: t });
    }, invalid],
  ])("refuses %s", async (_name, headers, before, refusal) => {
    const context = testService({ sessionSeconds: 900 });
    const { token } = await signIn(context.service);
    await before(context, token);
    for (const path of ["/api/auth/totp/status", "/api/wallet/summary", "/api/auth/wallet-access-status"]) {
      const reply = await call(context.service, "GET", path, { headers: headers(token) });
      expect([path, reply.status, reply.json]).toEqual([path, 401, refusal]);
    }
  });

  it("lets a token live until just before its expiry", async () => {
    const { service, clock } = testService({ sessionSeconds: 60 });
    const { token } = await signIn(service);
    clock.advance(59_999);
    expect((await call(service, "GET", "/api/wallet/summary", { token })).status).toBe(200);
  });

  it("counts every revocation of a token, answering the first only", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    const other = await signIn(service);
    const first = await call(service, "POST", "/api/auth/session/revoke", { token });
    const second = await call(service, "POST", "/api/auth/session/revoke", { token });
    expect([first.status, first.json]).toEqual([200, { revoked: true }]);
    expect([second.status, second.json?.code]).toEqual([401, "SESSION_INVALID"]);
    expect(service.sessions.revocationCount(token)).toBe(2);
    expect(service.sessions.revocationCount(other.token)).toBe(0);
    expect((await call(service, "GET", "/api/wallet/summary", { token: other.token })).status).toBe(200);
  });
});

describe("wallet access", () => {
  it.each([
    ["ACTIVE", 200, undefined],
    ["SECURITY_HOLD", 423, "WALLET_SECURITY_HOLD"],
    ["FROZEN", 423, "WALLET_FROZEN"],
    ["UNAVAILABLE", 503, "WALLET_UNAVAILABLE"],
  ] as const)("reports %s, and wallet reads answer %i", async (status, readStatus, code) => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    service.store.requireWallet(walletId).accessStatus = status;
    const access = await call(service, "GET", "/api/auth/wallet-access-status", { token });
    expect(access.json).toEqual({ walletId, status });
    const read = await call(service, "GET", "/api/wallet/preferences", { token });
    expect([read.status, read.json?.code]).toEqual([readStatus, code]);
  });
});

describe("audit events", () => {
  function event(walletId: string, changes: Record<string, unknown> = {}) {
    return { id: randomUUID(), type: "WALLET_UNLOCKED", occurredAt: "2026-01-15T12:00:00.000Z", walletId, ...changes };
  }

  it("accepts the signed-in wallet's events and keeps each once", async () => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    const events = [event(walletId), event(walletId, { type: "TOTP_VERIFIED", id: randomUUID().toUpperCase() })];
    const reply = await call(service, "POST", "/api/audit/events", { token, body: { events } });
    expect(reply.json).toEqual({ accepted: true, acceptedCount: 2 });
    await call(service, "POST", "/api/audit/events", { token, body: { events } });
    expect(service.store.requireWallet(walletId).auditEvents.size).toBe(2);
  });

  it.each<[string, (walletId: string) => unknown]>([
    ["another wallet's event", () => [event(randomUUID())]],
    ["an unknown type", (w) => [event(w, { type: "WALLET_STOLEN" })]],
    ["an id that is no UUID", (w) => [event(w, { id: "1" })]],
    ["a time that is no date", (w) => [event(w, { occurredAt: "yesterday" })]],
    ["more than 100 events", (w) => Array.from({ length: 101 }, () => event(w))],
    ["events that are no list", () => "none"],
  ])("refuses %s", async (_name, events) => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    const reply = await call(service, "POST", "/api/audit/events", { token, body: { events: events(walletId) } });
    expect([reply.status, reply.json?.code]).toEqual([400, "INVALID_REQUEST"]);
    expect(service.store.requireWallet(walletId).auditEvents.size).toBe(0);
  });
});
