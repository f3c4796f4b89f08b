// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";

import { OPEN_REGION, regionRecordFault } from "./routes/region";
import { authenticate, call, register, signIn, newTestWallet, testService } from "./test-support";

afterEach(() => {
  vi.useRealTimers();
});

describe("the region check", () => {
  it("answers the connection's record without a bearer and for a verified session", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    for (const options of [{}, { token }]) {
      const reply = await call(service, "GET", "/api/region/access", options);
      expect([reply.status, reply.json]).toEqual([200, OPEN_REGION]);
    }
  });

  async function unverifiedSession(service: ReturnType<typeof testService>["service"]) {
    const wallet = newTestWallet();
    const { walletId, deviceId } = await register(service, wallet);
    service.store.enableTotp(walletId, "partial-session");
    const reply = await authenticate(service, deviceId, wallet.device);
    return String(reply.json?.accessToken);
  }

  it.each<[string, (s: ReturnType<typeof testService>) => Promise<Record<string, string>>, number, string]>([
    ["an empty bearer", () => Promise.resolve({ authorization: "Bearer " }), 401, "SESSION_REQUIRED"],
    ["another scheme", () => Promise.resolve({ authorization: "Basic abc" }), 401, "SESSION_REQUIRED"],
    ["an unknown token", () => Promise.resolve({ authorization: "Bearer nobody" }), 401, "SESSION_INVALID"],
    ["a revoked token", async ({ service }) => {
      const { token } = await signIn(service);
      await call(service, "POST", "/api/auth/session/revoke", { token });
      return { authorization: `Bearer ${token}` };
    }, 401, "SESSION_INVALID"],
    ["a session without its second factor", async ({ service }) => ({
      authorization: `Bearer ${await unverifiedSession(service)}`,
    }), 403, "MFA_REQUIRED"],
    ["a wallet under security hold", async ({ service }) => {
      const { token, walletId } = await signIn(service);
      service.store.requireWallet(walletId).accessStatus = "SECURITY_HOLD";
      return { authorization: `Bearer ${token}` };
    }, 423, "WALLET_SECURITY_HOLD"],
    ["a frozen wallet", async ({ service }) => {
      const { token, walletId } = await signIn(service);
      service.store.requireWallet(walletId).accessStatus = "FROZEN";
      return { authorization: `Bearer ${token}` };
    }, 423, "WALLET_FROZEN"],
  ])("gives no record for %s", async (_name, headers, status, code) => {
    const context = testService();
    const reply = await call(context.service, "GET", "/api/region/access", { headers: await headers(context) });
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
    expect(reply.json).not.toHaveProperty("normalAccess");
  });

  it.each([
    ["a denial", { normalAccess: false, canCreateWallet: false, recoveryAvailable: true, code: "VPN_PROXY_BLOCKED" }],
    ["a record that breaks the rules", { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: "UK_REGION_BLOCKED" }],
    ["something that is no record", ["normalAccess"]],
  ])("sends %s scripted as a fault, as it is", async (_name, record) => {
    const { service } = testService();
    service.faults.set("GET /region/access", regionRecordFault(record));
    const scripted = await call(service, "GET", "/api/region/access");
    expect([scripted.status, scripted.json]).toEqual([200, record]);
    expect((await call(service, "GET", "/api/region/access")).json).toEqual(OPEN_REGION);
  });

  it("holds its answer back for a scripted delay", async () => {
    vi.useFakeTimers();
    const { service } = testService();
    service.faults.set("GET /region/access", { delayMs: 12_000 });
    let settled = false;
    const reply = call(service, "GET", "/api/region/access").then((r) => {
      settled = true;
      return r;
    });
    await vi.advanceTimersByTimeAsync(11_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await reply).json).toEqual(OPEN_REGION);
  });
});
