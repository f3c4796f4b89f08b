import { afterEach, describe, expect, it, vi } from "vitest";

import { jsonReply, type ScriptedReply, installScriptedFetch } from "../testing/scripted-fetch";
import {
  ApiError,
  customFetch,
  isPublicPath,
  MissingBearerTokenError,
  REQUEST_TIMEOUT_MS,
  ResponseParseError,
  setAuthTokenGetter,
  setBaseUrl,
} from "./custom-fetch";
import { subscribeRejectedApiSession } from "./rejected-session";

const service = installScriptedFetch();

afterEach(() => {
  setBaseUrl(undefined);
  setAuthTokenGetter(null);
  vi.useRealTimers();
});

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

describe("addresses and headers", () => {
  it("puts the base before relative paths only", async () => {
    setBaseUrl("https://service.test:9443/");
    service.expect("GET", "https://service.test:9443/api/healthz", jsonReply(200, { ok: true }));
    service.expect("GET", "https://other.test/api/healthz", jsonReply(200, { ok: true }));
    await customFetch("/api/healthz");
    await customFetch("https://other.test/api/healthz");
  });

  it.each(["GET", "HEAD", "get"])("refuses a %s request with a body before sending", async (method) => {
    const error = await failure(customFetch("/api/healthz", { method, body: "{}" }));
    expect((error as Error).message).toBe(`customFetch: ${method.toUpperCase()} requests cannot have a body.`);
  });

  it.each([
    ['{"theme":"light"}', {}, "application/json"],
    ["  [1]", {}, "application/json"],
    ["plain words", {}, null],
    ['{"a":1}', { "Content-Type": "text/plain" }, "text/plain"],
  ])("a body %j with headers %j is sent as %s", async (body, headers, contentType) => {
    service.expect("PUT", "/api/wallet/preferences", jsonReply(200, {}));
    await customFetch("/api/wallet/preferences", { method: "PUT", body, headers });
    expect(service.sent[0]?.headers.get("content-type")).toBe(contentType);
  });

  it("asks for JSON only when the caller demands it", async () => {
    service.expect("GET", "/api/healthz", jsonReply(200, {}));
    service.expect("GET", "/api/healthz", jsonReply(200, {}));
    await customFetch("/api/healthz");
    await customFetch("/api/healthz", { responseType: "json" });
    expect(service.sent.map((r) => r.headers.get("accept"))).toEqual([
      null,
      "application/json, application/problem+json",
    ]);
  });
});

describe("sign-in through the token getter", () => {
  it.each([
    "/api/healthz",
    "/api/market/btc-rates",
    "/api/bitcoin/status",
    "/api/fee-policy",
    "/api/auth/register",
    "/api/auth/challenge",
    "/api/auth/authenticate",
    "/api/market/btc-rates?fresh=1",
  ])("never signs in for the public path %s", async (path) => {
    const getter = vi.fn(() => "token");
    setAuthTokenGetter(getter, { required: true });
    service.expect("GET", path, jsonReply(200, {}));
    await customFetch(path);
    expect(getter).not.toHaveBeenCalled();
    expect(service.sent[0]?.headers.has("authorization")).toBe(false);
  });

  it.each(["/api/wallet/summary", "/api/healthz/extra", "/api/activity?x=/api/healthz"])(
    "signs in first for %s",
    async (path) => {
      const getter = vi.fn(() => Promise.resolve("session-token"));
      setAuthTokenGetter(getter, { required: true });
      service.expect("GET", path, jsonReply(200, {}));
      await customFetch(path);
      expect(getter).toHaveBeenCalledOnce();
      expect(service.sent[0]?.headers.get("authorization")).toBe("Bearer session-token");
    },
  );

  it("matches public paths on the path of a full address too", () => {
    expect(isPublicPath("https://service.test/api/bitcoin/status?x=1")).toBe(true);
    expect(isPublicPath("https://service.test/api/bitcoin/balance")).toBe(false);
  });

  it("keeps a caller's own authorization and does not sign in", async () => {
    const getter = vi.fn(() => "session-token");
    setAuthTokenGetter(getter, { required: true });
    service.expect("GET", "/api/wallet/summary", jsonReply(200, {}));
    await customFetch("/api/wallet/summary", { headers: { Authorization: "Bearer own" } });
    expect(getter).not.toHaveBeenCalled();
    expect(service.sent[0]?.headers.get("authorization")).toBe("Bearer own");
  });

  it("fails without sending when a required token is missing", async () => {
    setAuthTokenGetter(() => null, { required: true });
    const error = await failure(customFetch("/api/wallet/summary"));
    expect(error).toBeInstanceOf(MissingBearerTokenError);
    expect((error as Error).message).toBe("A desktop bearer token is required for this request.");
  });

  it("sends without a token when the getter is not required", async () => {
    setAuthTokenGetter(() => undefined);
    service.expect("GET", "/api/wallet/summary", jsonReply(200, {}));
    await customFetch("/api/wallet/summary");
    expect(service.sent[0]?.headers.has("authorization")).toBe(false);
  });
});

describe("time-out and abort", () => {
  it("aborts after 15 s with a TimeoutError", async () => {
    vi.useFakeTimers();
    service.expect("GET", "/api/healthz", "hang");
    const request = failure(customFetch("/api/healthz"));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    const error = (await request) as DOMException;
    expect([error.name, error.message]).toEqual(["TimeoutError", "The request timed out"]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("passes the caller's abort on and clears its timer", async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    service.expect("GET", "/api/healthz", "hang");
    const request = failure(customFetch("/api/healthz", { signal: controller.signal }));
    controller.abort(new DOMException("left the screen", "AbortError"));
    expect(((await request) as DOMException).name).toBe("AbortError");
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("error replies", () => {
  const long = `  ${"x".repeat(400)}  `;
  it.each<[string, ScriptedReply, string]>([
    ["a 400-character text", { status: 502, statusText: "Bad Gateway", headers: { "content-type": "text/plain" }, body: long }, `HTTP 502 Bad Gateway: ${"x".repeat(299)}…`],
    ["a 300-character text", { status: 500, statusText: "Server Error", body: "y".repeat(300) }, `HTTP 500 Server Error: ${"y".repeat(300)}`],
    ["a text with a byte-order mark", { status: 400, statusText: "Bad Request", body: "\uFEFFno" }, "HTTP 400 Bad Request: no"],
    ["title and detail", jsonWith(422, { title: "Invalid", detail: "amount too small", message: "m" }), "HTTP 422 Unprocessable: Invalid — amount too small"],
    ["detail alone", jsonWith(422, { title: " ", detail: "amount too small" }), "HTTP 422 Unprocessable: amount too small"],
    ["message before error", jsonWith(422, { message: "m", error_description: "d", error: "e" }), "HTTP 422 Unprocessable: m"],
    ["error_description before error", jsonWith(422, { error_description: "d", error: "e" }), "HTTP 422 Unprocessable: d"],
    ["error", jsonWith(422, { error: "e", title: "t" }), "HTTP 422 Unprocessable: e"],
    ["title last", jsonWith(422, { title: "t" }), "HTTP 422 Unprocessable: t"],
    ["nothing usable", jsonWith(422, { code: "X" }), "HTTP 422 Unprocessable"],
    ["JSON-looking text without a JSON type", { status: 409, statusText: "Conflict", body: '{"error":"taken"}' }, "HTTP 409 Conflict: taken"],
    ["a declared JSON body that does not parse", { status: 400, statusText: "Bad Request", headers: { "content-type": "application/json" }, body: "{oops" }, "HTTP 400 Bad Request: {oops"],
    ["a zero length", { status: 404, statusText: "Not Found", headers: { "content-length": "0" }, body: "" }, "HTTP 404 Not Found"],
    ["no status text", { status: 418, body: "" }, "HTTP 418"],
  ])("%s", async (_name, reply, message) => {
    service.expect("GET", "/api/wallet/summary", reply);
    const error = await failure(customFetch("/api/wallet/summary"));
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).message).toBe(message);
    expect((error as ApiError).status).toBe(reply.status);
  });

  it("keeps the parsed body, method and address", async () => {
    service.expect("POST", "/api/x", jsonWith(422, { code: "BAD" }));
    const error = (await failure(customFetch("/api/x", { method: "post", body: "{}" }))) as ApiError;
    expect([error.data, error.method, error.url, error.statusText]).toEqual([
      { code: "BAD" },
      "POST",
      "/api/x",
      "Unprocessable",
    ]);
  });
});

function jsonWith(status: number, payload: unknown): ScriptedReply {
  return { ...jsonReply(status, payload), statusText: "Unprocessable" };
}

describe("success replies", () => {
  it.each<[string, ScriptedReply, unknown]>([
    ["JSON", jsonReply(200, { a: 1 }), { a: 1 }],
    ["+json", { headers: { "content-type": "application/vnd.thing+json" }, body: "[2]" }, [2]],
    ["JSON with a byte-order mark", { headers: { "content-type": "application/json" }, body: '\uFEFF{"b":2}' }, { b: 2 }],
    ["empty JSON", { headers: { "content-type": "application/json" }, body: "" }, undefined],
    ["204", { status: 204 }, undefined],
    ["zero length", { headers: { "content-type": "application/json", "content-length": "0" }, body: "" }, undefined],
    ["text", { headers: { "content-type": "text/plain" }, body: "hello" }, "hello"],
    ["XML", { headers: { "content-type": "application/xml" }, body: "<a/>" }, "<a/>"],
    ["form", { headers: { "content-type": "application/x-www-form-urlencoded" }, body: "a=1" }, "a=1"],
    ["no content type", { body: '{"a":1}' }, '{"a":1}'],
  ])("reads %s", async (_name, reply, value) => {
    service.expect("GET", "/api/healthz", reply);
    await expect(customFetch("/api/healthz")).resolves.toEqual(value);
  });

  it("reads other types as bytes", async () => {
    service.expect("GET", "/api/healthz", { headers: { "content-type": "image/png" }, body: "PNG" });
    const blob = await customFetch<Blob>("/api/healthz");
    expect(await blob.text()).toBe("PNG");
  });

  it("reads nothing for HEAD", async () => {
    service.expect("HEAD", "/api/healthz", jsonReply(200, { a: 1 }));
    await expect(customFetch("/api/healthz", { method: "HEAD" })).resolves.toBeUndefined();
  });

  it("fails on a JSON reply that does not parse, keeping the raw body", async () => {
    service.expect("GET", "/api/healthz", { status: 200, statusText: "OK", headers: { "content-type": "application/json" }, body: "{broken" });
    const error = (await failure(customFetch("/api/healthz"))) as ResponseParseError;
    expect(error).toBeInstanceOf(ResponseParseError);
    expect(error.message).toBe("Failed to parse response from GET /api/healthz (200 OK) as JSON");
    expect(error.body).toBe("{broken");
  });
});

describe("a refused bearer session", () => {
  // Only the hand-written runtime drops a session; a generated read's 401 or
  // 403 reaches its caller and leaves the session in place.
  it.each([
    [401, { code: "SESSION_INVALID" }],
    [403, { error: "missing bearer session" }],
  ])("a %i with %o signals nothing", async (status, body) => {
    setAuthTokenGetter(() => "dead-token", { required: true });
    const listener = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(listener);
    service.expect("GET", "/api/wallet/summary", jsonReply(status, body));
    const error = await failure(customFetch("/api/wallet/summary"));
    unsubscribe();
    expect(error).toBeInstanceOf(ApiError);
    expect(listener).not.toHaveBeenCalled();
  });
});
