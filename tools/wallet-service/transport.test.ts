// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";

import { serviceFetch } from "./fetch-adapter";
import type { Fault } from "./faults";
import { MAX_BODY_BYTES, startServer } from "./node-server";
import { call, signIn, testService } from "./test-support";

afterEach(() => {
  vi.useRealTimers();
});

describe("cross-origin requests", () => {
  const preflight = { origin: "app://localhost", "access-control-request-method": "PUT", "access-control-request-headers": "authorization, content-type" };

  it("lets the application origin call and read the entity tag", async () => {
    const { service } = testService();
    const options = await call(service, "OPTIONS", "/api/wallet/preferences", { headers: preflight });
    expect(options.status).toBe(204);
    expect(options.headers).toMatchObject({
      "access-control-allow-origin": "app://localhost",
      "access-control-allow-methods": expect.stringContaining("PUT") as unknown,
      "access-control-allow-headers": expect.stringContaining("authorization") as unknown,
    });
    const read = await call(service, "GET", "/api/bitcoin/status", { headers: { origin: "app://localhost" } });
    expect(read.headers).toMatchObject({
      "access-control-allow-origin": "app://localhost",
      "access-control-expose-headers": "ETag",
      vary: "Origin",
    });
  });

  it.each(["https://evil.test", "null", "app://localhost.evil"])("refuses the origin %s outright", async (origin) => {
    const { service } = testService();
    const options = await call(service, "OPTIONS", "/api/wallet/preferences", { headers: { ...preflight, origin } });
    const read = await call(service, "GET", "/api/bitcoin/status", { headers: { origin } });
    for (const reply of [options, read]) {
      expect([reply.status, reply.json?.code, reply.headers["access-control-allow-origin"]]).toEqual([403, "ORIGIN_NOT_ALLOWED", undefined]);
    }
  });

  it("allows further origins when asked to", async () => {
    const { service } = testService({ allowedOrigins: ["app://localhost", "http://127.0.0.1:5173"] });
    const read = await call(service, "GET", "/api/healthz", { headers: { origin: "http://127.0.0.1:5173" } });
    expect(read.headers["access-control-allow-origin"]).toBe("http://127.0.0.1:5173");
  });
});

describe("requests the router refuses", () => {
  it.each<[string, string, string, Record<string, string>, string, number, string]>([
    ["an unknown path", "GET", "/api/nothing", {}, "", 404, "NOT_FOUND"],
    ["a path outside the base", "GET", "/healthz", {}, "", 404, "NOT_FOUND"],
    ["a wrong method", "DELETE", "/api/auth/challenge", {}, "", 405, "METHOD_NOT_ALLOWED"],
    ["a body that is not JSON", "POST", "/api/auth/challenge", { "content-type": "application/json" }, "{deviceId", 400, "INVALID_JSON"],
    ["a body of another type", "POST", "/api/auth/challenge", { "content-type": "text/plain" }, "deviceId=1", 415, "UNSUPPORTED_MEDIA_TYPE"],
    ["a missing body", "POST", "/api/auth/challenge", {}, "", 400, "INVALID_REQUEST"],
    ["a body that is a list", "POST", "/api/auth/register", { "content-type": "application/json" }, "[]", 400, "INVALID_REQUEST"],
  ])("%s", async (_name, method, path, headers, body, status, code) => {
    const { service } = testService();
    const reply = await call(service, method, path, { headers, body: body === "" ? undefined : body });
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
    expect(reply.headers["content-type"]).toContain("application/json");
  });
});

describe("scripted faults", () => {
  it.each<[string, Fault, number, string, string]>([
    ["a status and code", { status: 503, code: "MAINTENANCE", error: "down for maintenance" }, 503, "application/json; charset=utf-8", '{"code":"MAINTENANCE","error":"down for maintenance"}'],
    ["a code alone", { code: "SESSION_INVALID" }, 500, "application/json; charset=utf-8", '{"code":"SESSION_INVALID","error":"scripted fault"}'],
    ["a body that is not JSON", { status: 502, body: "<html>bad gateway</html>", contentType: "text/html" }, 502, "text/html", "<html>bad gateway</html>"],
    ["a wrong content type on a good reply", { contentType: "text/plain" }, 200, "text/plain", '{"ok":true}'],
    ["a broken body on a good reply", { body: '{"ok":' }, 200, "application/json; charset=utf-8", '{"ok":'],
  ])("%s", async (_name, fault, status, contentType, body) => {
    const { service } = testService();
    service.faults.set("GET /healthz", fault);
    const reply = await call(service, "GET", "/api/healthz");
    expect([reply.status, reply.headers["content-type"], reply.raw.body]).toEqual([status, contentType, body]);
    expect((await call(service, "GET", "/api/healthz")).status).toBe(200);
  });

  it("applies a fault as many times as asked, then clears", async () => {
    const { service } = testService();
    service.faults.set("POST /auth/challenge", { status: 429, times: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) {
      statuses.push((await call(service, "POST", "/api/auth/challenge", { body: { deviceId: "x" } })).status);
    }
    expect(statuses).toEqual([429, 429, 401]);
  });

  it("holds a reply back for its delay", async () => {
    vi.useFakeTimers();
    const { service } = testService();
    const { token } = await signIn(service);
    service.faults.set("GET /auth/totp/status", { delayMs: 5000 });
    let settled = false;
    const reply = call(service, "GET", "/api/auth/totp/status", { token }).then((r) => {
      settled = true;
      return r;
    });
    await vi.advanceTimersByTimeAsync(4999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await reply).status).toBe(200);
  });

  it("names endpoints exactly", () => {
    const { service } = testService();
    expect(() => service.faults.set("GET /auth/challenge", { status: 500 })).toThrow(/no endpoint/);
    expect(service.endpoints).toContain("POST /auth/device/recovery-enroll");
  });
});

describe("transports", () => {
  it("answers fetch in the same process, including aborts", async () => {
    const { service } = testService();
    const fetchFromService = serviceFetch(service);
    const reply = await fetchFromService("/api/bitcoin/status", { headers: { origin: "app://localhost" } });
    expect([reply.status, reply.headers.get("access-control-expose-headers")]).toEqual([200, "ETag"]);
    const tag = reply.headers.get("etag") ?? "";
    const cached = await fetchFromService("https://127.0.0.1:18443/api/bitcoin/status", { headers: { "if-none-match": tag } });
    expect([cached.status, await cached.text()]).toEqual([304, ""]);

    vi.useFakeTimers();
    service.faults.set("GET /healthz", { delayMs: 1000 });
    const controller = new AbortController();
    const slow = fetchFromService("/api/healthz", { signal: controller.signal });
    controller.abort(new DOMException("gone", "AbortError"));
    await expect(slow).rejects.toMatchObject({ name: "AbortError" });
    await vi.advanceTimersByTimeAsync(1000);
  });

  it("serves on the loopback address over the network stack", async () => {
    const { service } = testService();
    const server = await startServer(service, { port: 0 });
    try {
      expect(server.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
      const status = await fetch(`${server.origin}/api/bitcoin/status`);
      expect([status.status, ((await status.json()) as { chain: string }).chain]).toEqual([200, "regtest"]);

      const register = await fetch(`${server.origin}/api/auth/challenge`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ deviceId: "x".repeat(MAX_BODY_BYTES) }),
      });
      expect([register.status, ((await register.json()) as { code: string }).code]).toEqual([413, "BODY_TOO_LARGE"]);
    } finally {
      await server.close();
    }
  });

  it("listens on loopback addresses only", async () => {
    const { service } = testService();
    await expect(startServer(service, { port: 0, host: "0.0.0.0" })).rejects.toThrow(/loopback/);
  });
});
