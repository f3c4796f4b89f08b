import { inspect } from "node:util";

import { describe, expect, it } from "vitest";

import { ApiError, MissingBearerTokenError, ResponseParseError } from "./custom-fetch-errors";
import { ReplyShapeError } from "./reply-schema";
import { loggableError } from "./loggable-error";
import { ApiRuntimeError } from "./runtime-error";
import { type ServiceFailure, toServiceFailure } from "./service-failure";

const SECRET = "secret-payload-7f3a";

function response(status: number, statusText = ""): Response {
  return new Response(null, { status, statusText });
}

describe("toServiceFailure", () => {
  it.each<[string, unknown, ServiceFailure]>([
    ["an unreachable service", new ApiRuntimeError("API_UNREACHABLE", "down", { endpoint: "/api/x" }), { tag: "unreachable", message: "down" }],
    ["unexpected content", new ApiRuntimeError("UNEXPECTED_CONTENT_TYPE", "odd", { endpoint: "/api/x", status: 200, contentType: "text/html" }), { tag: "unexpected-content", message: "odd", status: 200 }],
    ["a refused session", new ApiRuntimeError("AUTHENTICATION_FAILED", "no", { endpoint: "/api/x", status: 401, payload: { code: "SESSION_INVALID" } }, "SESSION_INVALID"), { tag: "authentication", message: "no", status: 401, code: "SESSION_INVALID", sessionRejected: true }],
    ["a missing factor", new ApiRuntimeError("AUTHENTICATION_FAILED", "mfa", { endpoint: "/api/x", status: 403, payload: { code: "MFA_REQUIRED" } }, "MFA_REQUIRED"), { tag: "authentication", message: "mfa", status: 403, code: "MFA_REQUIRED", sessionRejected: false }],
    ["a rejection", new ApiRuntimeError("REQUEST_REJECTED", "held", { endpoint: "/api/x", status: 423, payload: {} }, "WALLET_SECURITY_HOLD"), { tag: "rejected", message: "held", status: 423, code: "WALLET_SECURITY_HOLD" }],
    ["a generated 401", new ApiError(response(401), { error: "missing bearer session" }, "GET", "/api/x"), { tag: "authentication", message: "HTTP 401: missing bearer session", status: 401, code: undefined, sessionRejected: true }],
    ["a generated 500", new ApiError(response(500), { code: "INTERNAL" }, "GET", "/api/x"), { tag: "rejected", message: "HTTP 500", status: 500, code: "INTERNAL" }],
    ["an unparsable reply", new ResponseParseError(response(200, "OK"), "{", "GET", "/api/x"), { tag: "unexpected-content", message: "Failed to parse response from GET /api/x (200 OK) as JSON", status: 200 }],
    ["a reply of the wrong shape", new ReplyShapeError("/api/x?search=mine", ["walletId"]), { tag: "unexpected-content", message: "Ombrevale API returned unexpected content at /api/x (walletId)." }],
    ["no token", new MissingBearerTokenError(), { tag: "no-session", message: "A desktop bearer token is required for this request." }],
    ["a time-out", new DOMException("The request timed out", "TimeoutError"), { tag: "unreachable", message: "The request timed out" }],
    ["a failed fetch", new TypeError("Failed to fetch"), { tag: "unreachable", message: "Failed to fetch" }],
    ["a native refusal", "wallet is locked", { tag: "other", message: "wallet is locked" }],
  ])("%s", (_name, error, failure) => {
    expect(toServiceFailure(error)).toEqual(failure);
  });
});

describe("what a failure shows when printed or logged", () => {
  const failures: [string, Error][] = [
    ["ApiRuntimeError", new ApiRuntimeError("REQUEST_REJECTED", "rejected", { endpoint: "/api/x?search=mine", status: 400, payload: { error: SECRET } }, "BAD_THING")],
    ["ApiError", new ApiError(new Response(SECRET, { status: 400, headers: { "x-token": SECRET } }), { code: "BAD_THING", note: SECRET }, "GET", "/api/x?search=mine")],
    ["ResponseParseError", new ResponseParseError(response(200), SECRET, "GET", "/api/x?search=mine")],
    ["ReplyShapeError", new ReplyShapeError("/api/x?search=mine", ["items.0.id"])],
  ];

  it.each(failures)("%s keeps its reply out of inspection and serialisation", (_name, error) => {
    expect(inspect(error, { depth: 5, showHidden: false })).not.toContain(SECRET);
    expect(JSON.stringify(error)).not.toContain(SECRET);
  });

  it.each(failures)("%s logs only its allow-listed members", (_name, error) => {
    const logged = loggableError(error);
    expect(JSON.stringify(logged)).not.toContain(SECRET);
    expect(logged.endpoint).toBe("/api/x");
  });

  it("drops codes that are not plain service codes", () => {
    const error = new ApiRuntimeError("REQUEST_REJECTED", "x", { endpoint: "/api/x" }, `<b>${SECRET}</b>`);
    expect(loggableError(error)).toEqual({ name: "ApiRuntimeError", kind: "REQUEST_REJECTED", status: undefined, code: undefined, endpoint: "/api/x" });
    expect(loggableError("text")).toEqual({ name: "string" });
  });
});
