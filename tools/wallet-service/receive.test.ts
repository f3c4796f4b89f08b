// @vitest-environment node
import { describe, expect, it } from "vitest";

import { bitcoinDestination } from "../../ui/src/payments/address-rules";
import { DEMO_ACTIVITY_COUNT, demoActivity, seedDemoWallet } from "./demo-activity";
import { call, signIn, testService } from "./test-support";

describe("receiving", () => {
  it("issues regtest custody addresses that the interface's rules accept, a new one each time", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    const first = await call(service, "POST", "/api/bitcoin/receive/address", { token, body: {} });
    const second = await call(service, "POST", "/api/bitcoin/receive/address", { token, body: {} });
    const address = first.json?.address as string;
    expect(bitcoinDestination(address, "regtest")).toMatchObject({ ok: true });
    expect(second.json?.address).not.toBe(address);
    expect((await call(service, "POST", "/api/bitcoin/receive/address", { body: {} })).status).toBe(401);
  });
});

describe("the demonstration history", () => {
  const now = Date.parse("2026-03-31T12:00:00Z");

  it("is the same for the same wallet and time, with unique ids", () => {
    const items = demoActivity("w1", now);
    expect(items).toHaveLength(DEMO_ACTIVITY_COUNT);
    expect(demoActivity("w1", now)).toEqual(items);
    expect(new Set(items.map((item) => item.id)).size).toBe(items.length);
  });

  it("pages and filters through the activity endpoint", async () => {
    const { service } = testService();
    const { walletId, token } = await signIn(service);
    seedDemoWallet(service.store.requireWallet(walletId), now);
    const page2 = await call(service, "GET", "/api/activity?sort=newest&page=2&pageSize=50", { token });
    expect(page2.json).toMatchObject({ total: DEMO_ACTIVITY_COUNT, page: 2 });
    expect((page2.json?.items as unknown[]).length).toBe(50);
    const incoming = await call(service, "GET", "/api/activity?pageSize=100&type=incoming&status=completed", { token });
    const items = incoming.json?.items as { direction: string; status: string }[];
    expect(items.length).toBeGreaterThan(0);
    expect(items.every((item) => item.direction === "incoming" && item.status === "completed")).toBe(true);
  });
});
