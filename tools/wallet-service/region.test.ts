// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";

import { setDesktopShellTest } from "../../ui/src/api/desktop-shell";
import { subscribeRejectedApiSession } from "../../ui/src/api/rejected-session";
import { ApiRuntimeError } from "../../ui/src/api/runtime-error";
import { checkRegionAccess } from "../../ui/src/gates/region/region-check";
import { REGION_RECORD_INVALID } from "../../ui/src/gates/region/region-record";
import { serviceFetch } from "./fetch-adapter";
import { OPEN_REGION, regionRecordFault } from "./routes/region";
import { authenticate, call, register, signIn, newTestWallet, testService } from "./test-support";

afterEach(() => {
  vi.useRealTimers();
  setDesktopShellTest(() => false);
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

describe("the interface's region check against this service", () => {
  function connected() {
    const context = testService();
    setDesktopShellTest(() => true);
    const fetchFromService = vi.fn(serviceFetch(context.service));
    vi.stubGlobal("fetch", fetchFromService);
    return { ...context, fetchFromService };
  }

  it("asks without a bearer, or with the session's, never from a cache", async () => {
    const { service, fetchFromService } = connected();
    const { token } = await signIn(service);
    await expect(checkRegionAccess(undefined)).resolves.toEqual(OPEN_REGION);
    await expect(checkRegionAccess(token)).resolves.toEqual(OPEN_REGION);
    const sent = fetchFromService.mock.calls.map(([url, init]) => [
      url instanceof Request ? url.url : url.toString(),
      new Headers(init?.headers).get("authorization"),
      init?.cache,
    ]);
    expect(sent).toEqual([
      ["https://127.0.0.1:18443/api/region/access", null, "no-store"],
      ["https://127.0.0.1:18443/api/region/access", `Bearer ${token}`, "no-store"],
    ]);
  });

  it("tells the session's listeners when the service refuses the token", async () => {
    const { service } = connected();
    const { token } = await signIn(service);
    await call(service, "POST", "/api/auth/session/revoke", { token });
    const rejected = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(rejected);
    await expect(checkRegionAccess(token)).rejects.toMatchObject({ kind: "AUTHENTICATION_FAILED" });
    unsubscribe();
    expect(rejected.mock.calls).toEqual([[token]]);
  });

  it.each([
    ["a record that breaks the rules", { ...OPEN_REGION, code: "VPN_PROXY_BLOCKED" }],
    ["a reply that is no record", "open"],
  ])("refuses %s", async (_name, record) => {
    const { service } = connected();
    service.faults.set("GET /region/access", regionRecordFault(record));
    await expect(checkRegionAccess(undefined)).rejects.toThrow(REGION_RECORD_INVALID);
  });

  it("gives up after 10 s", async () => {
    vi.useFakeTimers();
    const { service } = connected();
    service.faults.set("GET /region/access", { delayMs: 30_000 });
    let failure: unknown;
    const check = checkRegionAccess(undefined).catch((error: unknown) => {
      failure = error;
    });
    await vi.advanceTimersByTimeAsync(9_999);
    expect(failure).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await check;
    expect(failure).toBeInstanceOf(ApiRuntimeError);
    expect((failure as ApiRuntimeError).kind).toBe("API_UNREACHABLE");
    await vi.advanceTimersByTimeAsync(20_000);
  });
});
