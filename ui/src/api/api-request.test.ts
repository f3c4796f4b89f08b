import { afterEach, describe, expect, it, vi } from "vitest";

import { jsonReply, type ScriptedReply, installScriptedFetch } from "../testing/scripted-fetch";
import { apiRequest } from "./api-request";
import { apiUrl, getApiOrigin, getGeneratedApiOrigin } from "./api-url";
import { setDesktopShellTest } from "./desktop-shell";
import { subscribeRejectedApiSession } from "./rejected-session";
import {
  ApiRuntimeError,
  type ApiRuntimeErrorKind,
  isRejectedApiSession,
  SERVICE_UNAVAILABLE_MESSAGE,
} from "./runtime-error";
import { SERVICE_ORIGIN } from "./service-origin";
import { failureText } from "../shared/outside-text";

const service = installScriptedFetch();

afterEach(() => {
  setDesktopShellTest(() => false);
});

async function failure(promise: Promise<unknown>): Promise<ApiRuntimeError> {
  const error: unknown = await promise.then(
    () => undefined,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ApiRuntimeError);
  return error as ApiRuntimeError;
}

describe("addresses", () => {
  it.each([
    ["/auth/challenge", false, "/api/auth/challenge"],
    ["auth/challenge", false, "/api/auth/challenge"],
    ["/api/auth/challenge", false, "/api/auth/challenge"],
    ["/wallet/announcement?locale=fr", false, "/api/wallet/announcement?locale=fr"],
    ["/auth/challenge", true, `${SERVICE_ORIGIN}/api/auth/challenge`],
    ["/api/auth/challenge", true, `${SERVICE_ORIGIN}/api/auth/challenge`],
  ])("%s (in shell: %s) is sent to %s", (path, inShell, expected) => {
    setDesktopShellTest(() => inShell);
    expect(apiUrl(path)).toBe(expected);
  });

  it("names the service base only inside the desktop shell", () => {
    expect([getApiOrigin(), getGeneratedApiOrigin()]).toEqual(["", ""]);
    setDesktopShellTest(() => true);
    expect(getApiOrigin()).toBe(`${SERVICE_ORIGIN}/api`);
    expect(getGeneratedApiOrigin()).toBe(new URL(SERVICE_ORIGIN).origin);
  });
});

describe("apiRequest replies", () => {
  const endpoint = "/api/wallet/thing";
  const rejected = `Ombrevale API rejected ${endpoint} with HTTP`;

  interface Case {
    readonly name: string;
    readonly reply: ScriptedReply;
    readonly value?: unknown;
    readonly kind?: ApiRuntimeErrorKind;
    readonly message?: string;
    readonly code?: string;
    readonly contentType?: string;
  }
  const json = "application/json";
  const cases: Case[] = [
    { name: "200 JSON", reply: jsonReply(200, { a: 1 }), value: { a: 1 } },
    { name: "201 JSON with charset, upper case", reply: { status: 201, headers: { "content-type": "Application/JSON; charset=utf-8" }, body: "[1]" }, value: [1] },
    { name: "200 problem+json is not application/json", reply: { status: 200, headers: { "content-type": "application/problem+json" }, body: "{}" }, kind: "UNEXPECTED_CONTENT_TYPE", message: SERVICE_UNAVAILABLE_MESSAGE, contentType: "application/problem+json" },
    { name: "200 HTML with a valid JSON body", reply: { status: 200, headers: { "content-type": "text/html" }, body: '{"a":1}' }, kind: "UNEXPECTED_CONTENT_TYPE", message: SERVICE_UNAVAILABLE_MESSAGE, contentType: "text/html" },
    { name: "200 without a content type", reply: { status: 200, body: '{"a":1}' }, kind: "UNEXPECTED_CONTENT_TYPE", contentType: "missing" },
    { name: "200 JSON type, body not JSON", reply: { status: 200, headers: { "content-type": json }, body: "<html>" }, kind: "UNEXPECTED_CONTENT_TYPE", contentType: json },
    { name: "200 JSON type, empty body", reply: { status: 200, headers: { "content-type": json }, body: "" }, kind: "UNEXPECTED_CONTENT_TYPE" },
    { name: "500 HTML: content type is judged first", reply: { status: 500, headers: { "content-type": "text/html" }, body: "<h1>oops</h1>" }, kind: "UNEXPECTED_CONTENT_TYPE", message: SERVICE_UNAVAILABLE_MESSAGE },
    { name: "401 with error text", reply: jsonReply(401, { code: "SIGNATURE_INVALID", error: "device signature is not valid" }), kind: "AUTHENTICATION_FAILED", message: "device signature is not valid", code: "SIGNATURE_INVALID" },
    { name: "403 with an empty record", reply: jsonReply(403, {}), kind: "AUTHENTICATION_FAILED", message: `${rejected} 403.` },
    { name: "400 with a fixed-message code", reply: jsonReply(400, { code: "REGION_UNAVAILABLE", error: "geo" }), kind: "REQUEST_REJECTED", message: "Ombrevale services are not currently available in your jurisdiction.", code: "REGION_UNAVAILABLE" },
    { name: "400 with another code and an error", reply: jsonReply(400, { code: "INVALID_REQUEST", error: "pseudonym is invalid" }), kind: "REQUEST_REJECTED", message: "pseudonym is invalid", code: "INVALID_REQUEST" },
    { name: "400 with a blank error", reply: jsonReply(400, { error: "  " }), kind: "REQUEST_REJECTED", message: `${rejected} 400.` },
    { name: "409 with only a wallet id", reply: jsonReply(409, { walletId: "w" }), kind: "REQUEST_REJECTED", message: `${rejected} 409.` },
    { name: "422 whose code is not text", reply: jsonReply(422, { code: 7 }), kind: "REQUEST_REJECTED", message: `${rejected} 422.` },
    { name: "400 with an array body", reply: jsonReply(400, ["x"]), kind: "REQUEST_REJECTED", message: `${rejected} 400.` },
    { name: "423 security hold", reply: jsonReply(423, { code: "WALLET_SECURITY_HOLD", error: "Wallet temporarily restricted" }), kind: "REQUEST_REJECTED", message: "Wallet temporarily restricted", code: "WALLET_SECURITY_HOLD" },
    { name: "404 elsewhere keeps the reply's error", reply: jsonReply(404, { error: "no such endpoint" }), kind: "REQUEST_REJECTED", message: "no such endpoint" },
    { name: "404 elsewhere without an error", reply: jsonReply(404, {}), kind: "REQUEST_REJECTED", message: `${rejected} 404.` },
    { name: "408", reply: jsonReply(408, { error: "slow" }), kind: "REQUEST_REJECTED", message: SERVICE_UNAVAILABLE_MESSAGE },
    { name: "429 even with a fixed-message code", reply: jsonReply(429, { code: "REGION_UNAVAILABLE" }), kind: "REQUEST_REJECTED", message: SERVICE_UNAVAILABLE_MESSAGE, code: "REGION_UNAVAILABLE" },
    { name: "503", reply: jsonReply(503, { error: "down" }), kind: "REQUEST_REJECTED", message: SERVICE_UNAVAILABLE_MESSAGE },
  ];

  it.each(cases)("$name", async (c) => {
    service.expect("GET", endpoint, c.reply);
    const request = apiRequest("/wallet/thing");
    if (c.kind === undefined) {
      await expect(request).resolves.toEqual(c.value);
      return;
    }
    const error = await failure(request);
    expect(error.kind).toBe(c.kind);
    expect(error.details.endpoint).toBe(endpoint);
    expect(error.details.status).toBe(c.reply.status);
    if (c.message !== undefined) {
      expect(error.message).toBe(c.message);
      expect(failureText(error)).toBe(c.message);
    }
    expect(error.code).toBe(c.code);
    if (c.contentType !== undefined) {
      expect(error.details.contentType).toBe(c.contentType);
    }
    const carriesPayload = c.kind === "AUTHENTICATION_FAILED" || c.kind === "REQUEST_REJECTED";
    expect(error.details.payload).toEqual(carriesPayload ? JSON.parse(c.reply.body ?? "") : undefined);
  });

  it("tells a 404 of the access-status path as the service being unavailable", async () => {
    service.expect("GET", "/api/auth/wallet-access-status", jsonReply(404, { error: "no such wallet" }));
    const error = await failure(apiRequest("/auth/wallet-access-status"));
    expect(error.message).toBe(SERVICE_UNAVAILABLE_MESSAGE);
    expect(error.kind).toBe("REQUEST_REJECTED");
  });

  it("fails as unreachable, with only the endpoint, when no reply comes", async () => {
    service.expect("POST", "/api/auth/challenge", "network-failure");
    const error = await failure(apiRequest("/auth/challenge", { method: "POST", body: "{}" }));
    expect(error.kind).toBe("API_UNREACHABLE");
    expect(error.message).toBe(SERVICE_UNAVAILABLE_MESSAGE);
    expect(error.details).toEqual({ endpoint: "/api/auth/challenge" });
  });

  it("turns the caller's abort into an unreachable service", async () => {
    const controller = new AbortController();
    service.expect("GET", "/api/auth/totp/status", "hang");
    const request = apiRequest("/auth/totp/status", { signal: controller.signal });
    controller.abort();
    expect((await failure(request)).kind).toBe("API_UNREACHABLE");
  });

  it("asks for JSON, declares a body as JSON, and lets the caller's headers win", async () => {
    service.expect("POST", "/api/audit/events", jsonReply(200, { accepted: true }));
    await apiRequest("/audit/events", {
      method: "POST",
      body: '{"events":[]}',
      headers: { Accept: "application/json; q=1", authorization: "Bearer t" },
      cache: "no-store",
    });
    const [sent] = service.sent;
    expect(sent?.headers.get("accept")).toBe("application/json; q=1");
    expect(sent?.headers.get("content-type")).toBe("application/json");
    expect(sent?.headers.get("authorization")).toBe("Bearer t");
    expect(sent?.body).toBe('{"events":[]}');

    service.expect("GET", "/api/auth/totp/status", jsonReply(200, {}));
    await apiRequest("/auth/totp/status");
    expect(service.sent[1]?.headers.has("content-type")).toBe(false);
  });
});

describe("rejected sessions", () => {
  const refusals = [
    { code: "SESSION_INVALID" },
    { code: "SESSION_REQUIRED" },
    { error: "session is expired, revoked, or unavailable" },
    { error: "missing bearer session" },
  ];

  it.each(refusals)("a refusal %o with a bearer tells the listeners that token", async (body) => {
    const listener = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(listener);
    service.expect("GET", "/api/auth/totp/status", jsonReply(401, body));
    const error = await failure(
      apiRequest("/auth/totp/status", { headers: { authorization: "Bearer dead-token" } }),
    );
    unsubscribe();
    expect(isRejectedApiSession(error)).toBe(true);
    expect(listener.mock.calls).toEqual([["dead-token"]]);
  });

  it("a refusal of a request without a bearer tells no one", async () => {
    const listener = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(listener);
    service.expect("GET", "/api/auth/totp/status", jsonReply(401, { code: "SESSION_INVALID" }));
    const error = await failure(apiRequest("/auth/totp/status"));
    unsubscribe();
    expect(isRejectedApiSession(error)).toBe(true);
    expect(listener).not.toHaveBeenCalled();
  });

  it("other authentication failures are not session refusals", async () => {
    const listener = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(listener);
    service.expect("GET", "/api/wallet/summary", jsonReply(403, { code: "MFA_REQUIRED", error: "authenticator verification required" }));
    const error = await failure(
      apiRequest("/wallet/summary", { headers: { authorization: "Bearer live" } }),
    );
    unsubscribe();
    expect(isRejectedApiSession(error)).toBe(false);
    expect(listener).not.toHaveBeenCalled();
  });

  it("keeps telling the other listeners when one throws, and stops after unsubscribing", async () => {
    const failing = subscribeRejectedApiSession(() => {
      throw new Error("listener failed");
    });
    const heard = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(heard);
    service.expect("GET", "/api/x", jsonReply(401, { code: "SESSION_INVALID" }));
    await failure(apiRequest("/x", { headers: { authorization: "Bearer a" } }));
    unsubscribe();
    failing();
    service.expect("GET", "/api/x", jsonReply(401, { code: "SESSION_INVALID" }));
    await failure(apiRequest("/x", { headers: { authorization: "Bearer b" } }));
    expect(heard.mock.calls).toEqual([["a"]]);
  });
});
